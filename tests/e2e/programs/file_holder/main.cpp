// file_holder FILE RELEASE HELD: opens FILE for reading with no sharing at all (so that nobody
// can delete, rename or open it), creates the file HELD and keeps FILE open until the file
// RELEASE exists, then closes it and ends with 0. Ends with 2 when FILE cannot be opened, and
// gives up after five minutes so that a test that failed half-way leaves no process behind.
#include <windows.h>

#include <cstdio>

namespace {

constexpr DWORD k_poll_ms = 100;
constexpr DWORD k_give_up_ms = 300000;

bool exists(const wchar_t* path) {
  return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fputs("usage: file_holder FILE RELEASE HELD\n", stderr);
    return 1;
  }
  HANDLE file = ::CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open: error %lu\n", ::GetLastError());
    return 2;
  }
  HANDLE held = ::CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
  for (DWORD waited = 0; !exists(argv[2]) && waited < k_give_up_ms; waited += k_poll_ms) {
    ::Sleep(k_poll_ms);
  }
  ::CloseHandle(file);
  return 0;
}
