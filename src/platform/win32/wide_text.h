// GBK <-> UTF-16 at the edge of the Windows backend: every W call gets its texts from here,
// so code page 936 is used whatever the system's ANSI code page is.
#pragma once

#include <string>
#include <string_view>

namespace jev::platform::win32 {

std::wstring wide(std::string_view gbk);
std::string narrow(std::wstring_view utf16);

// The number of a ShowWindow value for the SW_* argument of the system calls.
int show_command(int show);

}  // namespace jev::platform::win32
