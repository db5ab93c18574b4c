// One uninstall of an install folder at a time: the launcher owns a named mutex, named after
// its folder, for its whole run. A second launcher of the same folder finds it owned and ends
// at once, so that two uninstallers never remove one installation side by side.
#include "platform/win32/launcher/launcher.h"

namespace jev::launcher {
namespace {

constexpr wchar_t k_mutex_prefix[] = L"Local\\jevsetup.uninstall.";

// FNV-1a over the folder's UTF-16 units, upper-cased: folder names differ in case only when
// they name one folder.
unsigned long long folder_hash(const WideText& folder) {
  WideText upper;
  upper.append(folder.chars, folder.length);
  ::CharUpperBuffW(upper.chars, upper.length);
  unsigned long long hash = 14695981039346656037ull;
  for (unsigned i = 0; i < upper.length; ++i) {
    hash ^= upper.chars[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

bool claim_install_folder(const WideText& folder) {
  WideText name;
  name.append(k_mutex_prefix);
  const unsigned long long hash = folder_hash(folder);
  for (int shift = 60; shift >= 0; shift -= 4) {
    name.append(L"0123456789abcdef"[(hash >> shift) & 0xF]);
  }
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) {
    // A mutex of a run with other rights (elevated) cannot be opened; any other failure
    // leaves the run unguarded rather than impossible.
    return ::GetLastError() != ERROR_ACCESS_DENIED;
  }
  // Owned until the process ends; a run that ended without releasing it (abandoned) is over.
  const DWORD waited = ::WaitForSingleObject(mutex, 0);
  return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

}  // namespace jev::launcher
