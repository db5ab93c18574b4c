// The work folder of one launcher run: temp + "Uninstall\" + the base name of string resource
// 1 + "." + a number, created fresh for this run. The run keeps a lock file inside it open
// without sharing until it ends, so that runs side by side never touch each other's folder;
// folders of earlier runs are removed only when their lock can be taken over. A run whose
// uninstaller could not be made or started removes its own folder before it ends.
#include "platform/win32/launcher/launcher.h"
#include "platform/win32/launcher/launcher_resource.h"

namespace jev::launcher {
namespace {

constexpr wchar_t k_lock_name[] = L"\\uninst.lock";
// Numbers tried for a fresh folder, and tries when temp + "Uninstall" vanishes meanwhile (the
// last act of an ending uninstall removes it when it is empty).
constexpr unsigned k_max_number = 100000;
constexpr unsigned k_parent_tries = 20;

// This run's lock, open until the process ends (or until the run gives its folder up).
HANDLE g_own_lock = INVALID_HANDLE_VALUE;

bool is_real_folder(const wchar_t* path) {
  const DWORD attributes = ::GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Creates `path` as a real folder. A link (junction) another program put in its place is
// removed first: the launcher usually runs with administrator rights, and what it writes must
// not be redirected into a folder the link names.
bool make_real_folder(const wchar_t* path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    ::CreateDirectoryW(path, nullptr);
    if (is_real_folder(path)) return true;
    const DWORD attributes = ::GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      ::RemoveDirectoryW(path);
    }
  }
  return false;
}

// Opens folder + lock name as a new file, shared with no one. Whoever creates it owns the
// folder; the handle is not inherited by the uninstaller.
HANDLE create_lock(const wchar_t* folder) {
  WideText lock;
  lock.append(folder);
  lock.append(k_lock_name);
  return ::CreateFileW(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void delete_lock(const wchar_t* folder) {
  WideText lock;
  lock.append(folder);
  lock.append(k_lock_name);
  ::DeleteFileW(lock.c_str());
}

wchar_t lower_ascii(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
}

// `name` is `base`, a dot and digits. The folder `base` itself, which launchers that used one
// fixed folder work in without a lock, is left alone: such a run may still be using it.
bool is_run_folder_name(const wchar_t* name, const wchar_t* base) {
  unsigned i = 0;
  for (; base[i] != 0; ++i) {
    if (lower_ascii(name[i]) != lower_ascii(base[i])) return false;
  }
  if (name[i] != L'.' || name[i + 1] == 0) return false;
  for (++i; name[i] != 0; ++i) {
    if (name[i] < L'0' || name[i] > L'9') return false;
  }
  return true;
}

// Removes an earlier run's folder when no run uses it: its lock is deleted (which fails while
// a run holds it open) and made anew by this run, which then owns the folder.
void remove_unused_run_folder(const wchar_t* folder) {
  delete_lock(folder);
  HANDLE lock = create_lock(folder);
  if (lock == INVALID_HANDLE_VALUE) return;
  clear_folder(folder);
  ::CloseHandle(lock);
  delete_lock(folder);
  ::RemoveDirectoryW(folder);
}

// Every real folder parent\base* of an earlier run. Links are left alone, never followed.
void remove_unused_run_folders(const WideText& parent, const wchar_t* base) {
  WideText pattern;
  pattern.append(parent.chars, parent.length);
  pattern.append(L'\\');
  pattern.append(base);
  pattern.append(L'*');
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const DWORD attributes = found.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        !is_run_folder_name(found.cFileName, base)) {
      continue;
    }
    WideText folder;
    folder.append(parent.chars, parent.length);
    folder.append(L'\\');
    folder.append(found.cFileName);
    remove_unused_run_folder(folder.c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// parent\base.<number>, for the first number whose folder this run can create and lock.
bool create_own_folder(const WideText& parent, const wchar_t* base, WideText& folder) {
  unsigned parent_tries = 0;
  for (unsigned number = 1; number <= k_max_number;) {
    folder.length = 0;
    folder.append(parent.chars, parent.length);
    folder.append(L'\\');
    folder.append(base);
    folder.append(L'.');
    folder.append_decimal(number);
    if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_ALREADY_EXISTS) {
        ++number;
      } else if (error != ERROR_PATH_NOT_FOUND || ++parent_tries > k_parent_tries ||
                 !make_real_folder(parent.chars)) {
        return false;
      }
      continue;
    }
    // Another run's clean-up may have taken the new folder over before the lock was made: it
    // removes the folder, and this run goes on with the next number. The lock keeps the folder
    // from being removed or replaced while this run lives.
    const HANDLE lock = create_lock(folder.c_str());
    if (lock != INVALID_HANDLE_VALUE && is_real_folder(folder.c_str())) {
      g_own_lock = lock;
      return true;
    }
    ++number;
  }
  return false;
}

}  // namespace

bool prepare_work_folder(const WideText& temp, WideText& folder) {
  WideText parent;
  parent.append(temp.chars, temp.length);
  parent.append(L"Uninstall");
  wchar_t base[MAX_PATH] = {};
  if (::LoadStringW(nullptr, JEV_WORK_FOLDER_STRING, base, MAX_PATH) <= 0) return false;
  if (!make_real_folder(parent.c_str())) return false;
  remove_unused_run_folders(parent, base);
  return create_own_folder(parent, base, folder);
}

void discard_work_folder(const WideText& temp, const WideText& folder) {
  WideText own;
  own.append(folder.chars, folder.length);
  // Emptied while the lock still pins the folder, so that nothing can be put in its place.
  clear_folder(own.c_str());
  if (g_own_lock != INVALID_HANDLE_VALUE) {
    ::CloseHandle(g_own_lock);
    g_own_lock = INVALID_HANDLE_VALUE;
  }
  delete_lock(own.c_str());
  ::RemoveDirectoryW(own.c_str());
  // temp + "Uninstall" goes too when no other run's folder is in it.
  WideText parent;
  parent.append(temp.chars, temp.length);
  parent.append(L"Uninstall");
  ::RemoveDirectoryW(parent.c_str());
}

}  // namespace jev::launcher
