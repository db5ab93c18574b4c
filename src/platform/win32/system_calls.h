// System functions that are not present on every Windows version, looked up by name in an
// already loaded system library each time they are needed.
#pragma once

#include <windows.h>

namespace jev::platform::win32 {

// The function `name` of the loaded module `library` as type `Fn`; nullptr when either is
// missing. (The cast goes through a plain function pointer type, which the compiler accepts
// as a generic one.)
template <typename Fn>
Fn system_function(const wchar_t* library, const char* name) {
  HMODULE module = ::GetModuleHandleW(library);
  if (module == nullptr) return nullptr;
  FARPROC proc = ::GetProcAddress(module, name);
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

}  // namespace jev::platform::win32
