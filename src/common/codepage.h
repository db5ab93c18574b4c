// Conversion between GBK (code page 936) and UTF-16 / UTF-8. Always code page 936, never the
// system's ANSI code page, so the program behaves alike on every Windows language. Backends:
// host/codepage_iconv.cpp (Linux, iconv) and platform/win32/codepage_win32.cpp (Windows).
#pragma once

#include <string>
#include <string_view>

namespace jev::common {

// Bytes that are not valid GBK become replacement characters; never fails.
std::u16string gbk_to_utf16(std::string_view gbk);

// Characters that GBK cannot represent become '?'; never fails.
std::string utf16_to_gbk(std::u16string_view utf16);

// Same rules, for Linux tools and tests that speak UTF-8.
std::string gbk_to_utf8(std::string_view gbk);
std::string utf8_to_gbk(std::string_view utf8);

}  // namespace jev::common
