// Shell services on Windows. Every COM object and shell allocation is released on every path
// by the small holders below.
#include "platform/win32/win32_shell.h"

#include <windows.h>

#include <objbase.h>
#include <shldisp.h>
#include <shlobj.h>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_processes.h"

namespace jev::platform::win32 {
namespace {

// Releases a COM interface pointer when it goes out of scope.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_) p_->Release();
  }
  // Two holders of one pointer would release it twice.
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  // Gives the address for a call that fills in the pointer. Use it on an empty holder, because a
  // pointer already held would be overwritten without being released.
  T** put() { return &p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Owns one BSTR. get() lends it without passing on ownership, and put() is meant for an empty
// holder, as with ComPtr.
class Bstr {
 public:
  explicit Bstr(const std::wstring& text) : b_(::SysAllocString(text.c_str())) {}
  Bstr() = default;
  // SysFreeString accepts null, so an unfilled holder needs no test.
  ~Bstr() { ::SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return b_; }
  BSTR* put() { return &b_; }

 private:
  BSTR b_ = nullptr;
};

// Sets the picker's start folder once its window exists.
int CALLBACK browse_callback(HWND window, UINT message, LPARAM, LPARAM data) {
  // data is the lParam set in browse_for_folder: the start path, or 0 if there is none. TRUE in
  // the message says that it is a path text and not an item list.
  if (message == BFFM_INITIALIZED && data != 0) {
    ::SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
  }
  return 0;
}

}  // namespace

// The results of the setters are not looked at; success depends on creating the object, getting
// its file interface and saving.
bool Win32Shell::create_link(const ShellLink& link) {
  ComPtr<IShellLinkW> shell_link;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(shell_link.put())))) {
    return false;
  }
  shell_link->SetPath(wide(link.target).c_str());
  shell_link->SetArguments(wide(link.arguments).c_str());
  shell_link->SetWorkingDirectory(wide(link.working_directory).c_str());
  shell_link->SetDescription(wide(link.description).c_str());
  // Without an icon path nothing is set, and the shell shows the icon of the target.
  if (!link.icon_path.empty()) {
    shell_link->SetIconLocation(wide(link.icon_path).c_str(), link.icon_index);
  }
  shell_link->SetShowCmd(show_command(static_cast<int>(link.show)));
  // A second interface of the same link object, which writes the properties set above to disk.
  ComPtr<IPersistFile> file;
  if (FAILED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put())))) {
    return false;
  }
  return SUCCEEDED(file->Save(wide(link.path).c_str(), TRUE));
}

bool Win32Shell::invoke_verb(const std::string& file, const std::string& verb_name) {
  std::wstring path = wide(file);
  std::size_t cut = path.rfind(L'\\');
  // The name has to be split into folder and item, "C:\Apps\a.exe" into "C:\Apps" and "a.exe", so
  // a bare file name is refused.
  if (cut == std::wstring::npos) return false;
  ComPtr<IShellDispatch> shell;
  if (FAILED(::CoCreateInstance(CLSID_Shell, nullptr, CLSCTX_INPROC_SERVER, IID_IShellDispatch,
                                reinterpret_cast<void**>(shell.put())))) {
    return false;
  }
  Bstr folder_name(path.substr(0, cut));
  VARIANT folder_arg;
  ::VariantInit(&folder_arg);
  folder_arg.vt = VT_BSTR;
  // The VARIANT only borrows the string. folder_name frees it, so VariantClear must not be called
  // on folder_arg.
  folder_arg.bstrVal = folder_name.get();
  ComPtr<Folder> folder;
  // The shell can answer S_FALSE with no object for a folder it doesn't find, so both the result
  // and the pointer are tested.
  if (shell->NameSpace(folder_arg, folder.put()) != S_OK || !folder) return false;
  Bstr item_name(path.substr(cut + 1));
  ComPtr<FolderItem> item;
  if (folder->ParseName(item_name.get(), item.put()) != S_OK || !item) return false;
  ComPtr<FolderItemVerbs> verbs;
  long count = 0;
  if (FAILED(item->Verbs(verbs.put())) || !verbs || FAILED(verbs->get_Count(&count))) {
    return false;
  }
  // Compared exactly with the name the shell reports, which is in the display language and may
  // contain the & of its access key.
  std::wstring wanted = wide(verb_name);
  bool done = false;
  for (long i = 0; i < count; ++i) {
    VARIANT index;
    ::VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = i;
    // Declared inside the loop, so each round starts with empty holders and releases what it got,
    // also on continue.
    ComPtr<FolderItemVerb> verb;
    Bstr name;
    if (FAILED(verbs->Item(index, verb.put())) || !verb || FAILED(verb->get_Name(name.put()))) {
      continue;
    }
    // The loop doesn't stop at a match: further verbs of the same name run too, and one success is
    // enough for true.
    if (name.get() != nullptr && wanted == name.get()) done = SUCCEEDED(verb->DoIt()) || done;
  }
  return done;
}

std::optional<std::string> Win32Shell::browse_for_folder(const std::string& title,
                                                         const std::string& start) {
  // info keeps bare pointers to both texts, so they must live until the dialog has closed.
  std::wstring wtitle = wide(title), wstart = wide(start);
  wchar_t display[MAX_PATH] = {};
  BROWSEINFOW info{};
  info.hwndOwner = ::GetActiveWindow();
  info.pszDisplayName = display;
  info.lpszTitle = wtitle.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = browse_callback;
  info.lParam = wstart.empty() ? 0 : reinterpret_cast<LPARAM>(wstart.c_str());
  LPITEMIDLIST chosen = ::SHBrowseForFolderW(&info);
  // Null also when the user cancels, so callers can't tell a cancel from a failure.
  if (chosen == nullptr) return std::nullopt;
  wchar_t path[MAX_PATH] = {};
  // The item list is freed before the result is tested, so that both outcomes release it.
  BOOL ok = ::SHGetPathFromIDListW(chosen, path);
  ::CoTaskMemFree(chosen);
  if (!ok) return std::nullopt;
  return narrow(path);
}

bool Win32Shell::import_reg_file(const std::string& path) {
  wchar_t windows[MAX_PATH] = {};
  UINT n = ::GetWindowsDirectoryW(windows, MAX_PATH);
  // A result of MAX_PATH or more is the size that would be needed, and the buffer then holds no
  // usable path.
  if (n == 0 || n >= MAX_PATH) return false;
  // The full path of regedit, so that no other program of that name is found first; the
  // file name is quoted (Windows paths cannot contain quotes).
  std::wstring line =
      L"\"" + std::wstring(windows, n) + L"\\regedit.exe\" /s \"" + wide(path) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant text.
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return false;
  }
  // Messages are dispatched during the wait, so window handlers can run before this returns. The
  // process handle must stay open until then.
  std::uint32_t code = wait_for_process(process.hProcess);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return code == 0;
}

std::string Win32Shell::module_string(const std::string& module, int id) {
  // Mapped as data: none of the module's code runs, and its string table can still be read.
  HMODULE library = ::LoadLibraryExW(wide(module).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (library == nullptr) return {};
  wchar_t buffer[256] = {};
  // Longer texts are cut to 255 characters. The result is the length without the terminator, and 0
  // if the id doesn't exist.
  int n = ::LoadStringW(library, static_cast<UINT>(id), buffer, 256);
  ::FreeLibrary(library);
  return n > 0 ? narrow(std::wstring_view(buffer, static_cast<std::size_t>(n))) : std::string();
}

}  // namespace jev::platform::win32
