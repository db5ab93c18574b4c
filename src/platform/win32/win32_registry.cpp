// Registry access on Windows. Text values are stored as UTF-16 by the system and as GBK with
// terminating zeros in RegValue; REG_MULTI_SZ keeps its inner zeros through the conversion.
#include "platform/win32/win32_registry.h"

#include <windows.h>

#include "platform/win32/system_calls.h"
#include "platform/win32/wide_text.h"

namespace jev::platform::win32 {
namespace {

using RegDeleteKeyExFn = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
using ReflectionFn = LONG(WINAPI*)(HKEY);
using DisableRedirectionFn = BOOL(WINAPI*)(PVOID*);
using RevertRedirectionFn = BOOL(WINAPI*)(PVOID);

// Anything without a case of its own ends up at HKEY_LOCAL_MACHINE, so a root added to RegRoot
// needs a case here or its calls will silently work on the machine hive.
HKEY root_key(RegRoot root) {
  switch (root) {
    case RegRoot::classes_root:
      return HKEY_CLASSES_ROOT;
    case RegRoot::current_user:
      return HKEY_CURRENT_USER;
    case RegRoot::users:
      return HKEY_USERS;
    case RegRoot::current_config:
      return HKEY_CURRENT_CONFIG;
    default:
      return HKEY_LOCAL_MACHINE;
  }
}

// For a view other than these two no flag is added, and Windows then picks the view that matches
// the bitness of the process.
REGSAM view_flag(RegView view) {
  if (view == RegView::view_64) return KEY_WOW64_64KEY;
  if (view == RegView::view_32) return KEY_WOW64_32KEY;
  return 0;
}

// Decides which values pass through the GBK and UTF-16 conversions; other types are read and
// written as raw bytes.
bool is_text(RegType type) {
  return type == RegType::sz || type == RegType::expand_sz || type == RegType::multi_sz;
}

// An open key, closed on every path; with the bracket on, reflection is off while it is open.
class OpenKey {
 public:
  // The bracket is remembered only for a key that did open, so the destructor turns reflection
  // back on exactly where this constructor asked for it to be off.
  OpenKey(HKEY key, bool bracket) : key_(key), bracket_(bracket && key != nullptr) {
    if (bracket_) call_reflection("RegDisableReflectionKey");
  }
  ~OpenKey() {
    if (key_ == nullptr) return;
    // This has to come before RegCloseKey, because the call works on the handle that is still
    // open.
    if (bracket_) call_reflection("RegEnableReflectionKey");
    ::RegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != nullptr; }

 private:
  // Results are ignored: these calls are not implemented everywhere.
  void call_reflection(const char* name) {
    // Looked up at run time, so the program still starts on a system whose advapi32 lacks the
    // export; the call is then skipped.
    if (auto fn = system_function<ReflectionFn>(L"advapi32.dll", name)) fn(key_);
  }
  HKEY key_;
  bool bracket_;
};

// Gives a null handle on any failure. OpenKey accepts null, so callers wrap the result at once and
// test the holder.
HKEY open_raw(RegRoot root, const std::string& key, REGSAM access, RegView view) {
  HKEY out = nullptr;
  LONG rc = ::RegOpenKeyExW(root_key(root), wide(key).c_str(), 0, access | view_flag(view), &out);
  return rc == ERROR_SUCCESS ? out : nullptr;
}

// GBK text bytes (terminated or not) to the UTF-16 bytes the registry stores.
std::wstring text_to_wide(const RegValue& value) {
  std::string text(value.data.begin(), value.data.end());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  std::wstring out = wide(text);
  out.push_back(L'\0');
  // A REG_MULTI_SZ ends with an empty string, hence one zero more. The bytes "a\0b\0\0" are
  // stripped to "a\0b" and leave here as five UTF-16 units, a, 0, b, 0, 0, whether or not the
  // input was terminated.
  if (value.type == RegType::multi_sz) out.push_back(L'\0');
  return out;
}

// The reverse of text_to_wide. Stripping first and terminating afterwards gives the caller one
// closing zero (two for REG_MULTI_SZ), however many the registry held.
Bytes wide_to_text(const std::wstring& data, RegType type) {
  std::wstring text = data;
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  std::string out = narrow(text);
  out.push_back('\0');
  if (type == RegType::multi_sz) out.push_back('\0');
  return Bytes(out.begin(), out.end());
}

// Deletes depth first, since the registry calls used here refuse a key that still has children. If
// a child can't be removed, the delete of its parent fails as well, and that false travels up to
// delete_key. Children removed before the failure stay removed.
bool delete_tree(HKEY parent, const std::wstring& name, REGSAM view) {
  HKEY key = nullptr;
  // A key that can't be opened for enumeration is still tried below; the delete succeeds if it has
  // no children.
  if (::RegOpenKeyExW(parent, name.c_str(), 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | view,
                      &key) == ERROR_SUCCESS) {
    // Key names are limited to 255 characters, so 256 leaves room for the terminator.
    wchar_t child[256];
    // Always enumerate index 0: each deletion shifts the remaining children down.
    for (;;) {
      // Set again on each round, because the call replaces the buffer size with the length of the
      // name.
      DWORD length = 256;
      if (::RegEnumKeyExW(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      // Going on after a failure would find the same child at index 0 again and never end.
      if (!delete_tree(key, std::wstring(child, length), view)) break;
    }
    ::RegCloseKey(key);
  }
  // RegDeleteKeyExW (with its view argument) is missing on 32-bit Windows XP.
  if (auto fn = system_function<RegDeleteKeyExFn>(L"advapi32.dll", "RegDeleteKeyExW")) {
    return fn(parent, name.c_str(), view, 0) == ERROR_SUCCESS;
  }
  // This older call takes no view argument, so the key is removed from the view that is the
  // default for the process.
  return ::RegDeleteKeyW(parent, name.c_str()) == ERROR_SUCCESS;
}

}  // namespace

std::optional<RegValue> Win32Registry::read_value(RegRoot root, const std::string& key,
                                                  const std::string& name, RegView view) {
  // Reflection matters only between the two views, and the bracket is applied to keys opened
  // explicitly in the 64-bit one.
  bool bracket = reflection_bracket_ && view == RegView::view_64;
  OpenKey k(open_raw(root, key, KEY_QUERY_VALUE, view), bracket);
  if (!k) return std::nullopt;
  std::wstring wname = wide(name);
  DWORD type = 0, size = 0;
  // With no buffer given, this call only reports the type and the size in bytes.
  LONG rc = ::RegQueryValueExW(k.get(), wname.c_str(), nullptr, &type, nullptr, &size);
  Bytes data;
  // Another program may enlarge the value between the two queries. The second then returns
  // ERROR_MORE_DATA with the new size in got, and the loop tries again with a larger buffer.
  while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
    data.resize(size + 2);  // room for a terminator the writer may have left out
    DWORD got = static_cast<DWORD>(data.size());
    rc = ::RegQueryValueExW(k.get(), wname.c_str(), nullptr, &type, data.data(), &got);
    if (rc == ERROR_SUCCESS) {
      // Drops the spare bytes, so that a binary value keeps its exact length.
      data.resize(got);
      break;
    }
    size = got;
  }
  if (rc != ERROR_SUCCESS) return std::nullopt;
  RegValue value;
  value.type = static_cast<RegType>(type);
  if (is_text(value.type)) {
    // The units are put together from byte pairs, low byte first: 0x41 0x00 becomes 0x0041. The
    // halved size drops an odd last byte, so 5 bytes give 2 units and the index stays in range.
    std::wstring text(data.size() / 2, L'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
      text[i] = static_cast<wchar_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    value.data = wide_to_text(text, value.type);
  } else {
    value.data = std::move(data);
  }
  return value;
}

bool Win32Registry::write_value(RegRoot root, const std::string& key, const std::string& name,
                                const RegValue& value, RegView view) {
  HKEY raw = nullptr;
  // Creates the key and any missing parents, or opens it if it exists, so callers need no
  // create_key first.
  if (::RegCreateKeyExW(root_key(root), wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE | view_flag(view), nullptr, &raw, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  OpenKey k(raw, reflection_bracket_ && view == RegView::view_64);
  // Declared outside the branch because bytes points into it until RegSetValueExW has run.
  std::wstring text;
  const BYTE* bytes = value.data.data();
  DWORD size = static_cast<DWORD>(value.data.size());
  if (is_text(value.type)) {
    text = text_to_wide(value);
    bytes = reinterpret_cast<const BYTE*>(text.data());
    // The size is in bytes and includes the terminator: "ab" as REG_SZ is 3 units, so 6 bytes.
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  }
  return ::RegSetValueExW(k.get(), wide(name).c_str(), 0, static_cast<DWORD>(value.type), bytes,
                          size) == ERROR_SUCCESS;
}

bool Win32Registry::delete_value(RegRoot root, const std::string& key, const std::string& name,
                                 RegView view) {
  OpenKey k(open_raw(root, key, KEY_SET_VALUE, view),
            reflection_bracket_ && view == RegView::view_64);
  // A missing key and a missing value both give false, just like a refused access.
  return k && ::RegDeleteValueW(k.get(), wide(name).c_str()) == ERROR_SUCCESS;
}

bool Win32Registry::delete_key(RegRoot root, const std::string& key, RegView view) {
  std::wstring path = wide(key);
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  // Splits the path into parent and last name: "Software\App\" loses its trailing backslash and
  // becomes "Software" and "App". A path without a backslash has the root itself as parent.
  std::size_t cut = path.rfind(L'\\');
  std::wstring parent_path = cut == std::wstring::npos ? L"" : path.substr(0, cut);
  std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  // An empty path, or one of backslashes alone, stops here, so a whole root is never handed to
  // delete_tree.
  if (name.empty()) return false;
  HKEY raw = nullptr;
  if (::RegOpenKeyExW(root_key(root), parent_path.c_str(), 0,
                      KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | DELETE | view_flag(view),
                      &raw) != ERROR_SUCCESS) {
    return false;
  }
  OpenKey parent(raw, reflection_bracket_ && view == RegView::view_64);
  return delete_tree(parent.get(), name, view_flag(view));
}

// Also true when the key was there before; its values are left as they are.
bool Win32Registry::create_key(RegRoot root, const std::string& key, RegView view) {
  HKEY raw = nullptr;
  LONG rc =
      ::RegCreateKeyExW(root_key(root), wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_QUERY_VALUE | view_flag(view), nullptr, &raw, nullptr);
  if (rc != ERROR_SUCCESS) return false;
  ::RegCloseKey(raw);
  return true;
}

// Tests whether the key can be opened for reading, so a key that denies access counts as absent.
bool Win32Registry::key_exists(RegRoot root, const std::string& key, RegView view) {
  OpenKey k(open_raw(root, key, KEY_QUERY_VALUE, view), false);
  return static_cast<bool>(k);
}

// The list is empty both for a key without children and for one that can't be opened; key_exists
// tells them apart.
std::vector<std::string> Win32Registry::sub_keys(RegRoot root, const std::string& key,
                                                 RegView view) {
  std::vector<std::string> out;
  OpenKey k(open_raw(root, key, KEY_ENUMERATE_SUB_KEYS, view), false);
  if (!k) return out;
  wchar_t name[256];
  // The index moves on here, unlike in delete_tree, because nothing is removed during the walk.
  for (DWORD i = 0;; ++i) {
    DWORD length = 256;
    if (::RegEnumKeyExW(k.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    out.push_back(narrow(std::wstring_view(name, length)));
  }
  return out;
}

std::vector<std::string> Win32Registry::value_names(RegRoot root, const std::string& key,
                                                    RegView view) {
  std::vector<std::string> out;
  OpenKey k(open_raw(root, key, KEY_QUERY_VALUE, view), false);
  if (!k) return out;
  // A value name has at most 16,383 characters.
  std::wstring name(16384, L'\0');
  for (DWORD i = 0;; ++i) {
    DWORD length = static_cast<DWORD>(name.size());
    if (::RegEnumValueW(k.get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    out.push_back(narrow(std::wstring_view(name.data(), length)));
  }
  return out;
}

// Gives false where kernel32 lacks the call. On success the value stored in saved must go to
// revert_fs_redirection on the same thread, since the setting belongs to the thread.
bool Win32Registry::disable_fs_redirection(void** saved) {
  auto fn =
      system_function<DisableRedirectionFn>(L"kernel32.dll", "Wow64DisableWow64FsRedirection");
  return fn != nullptr && fn(saved) != 0;
}

bool Win32Registry::revert_fs_redirection(void* saved) {
  auto fn = system_function<RevertRedirectionFn>(L"kernel32.dll", "Wow64RevertWow64FsRedirection");
  return fn != nullptr && fn(saved) != 0;
}

}  // namespace jev::platform::win32
