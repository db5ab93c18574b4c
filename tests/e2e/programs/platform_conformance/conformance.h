// Shared pieces of the conformance program: the check reporter and the fixed names (GBK) that
// the Linux side of the test looks for.
#pragma once

#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace jev::conformance {

// The folder everything is made in, and the names inside it.
inline const std::string k_base = "C:\\jev_conformance";
inline const std::string k_chinese_dir = "\xD6\xD0\xCE\xC4\xC4\xBF\xC2\xBC";  // "中文目录"
inline const std::string k_chinese_file = "\xCE\xC4\xBC\xFE.txt";             // "文件.txt"
inline const std::string k_from_linux = "\xC0\xB4\xD7\xD4Linux.txt";          // "来自Linux.txt"
inline const std::string k_renamed = "\xB8\xC4\xC3\xFB.txt";                  // "改名.txt"
inline const std::string k_copy = "\xB8\xB1\xB1\xBE.txt";                     // "副本.txt"
inline const std::string k_trail_5c = "\x81\x5C.txt";  // "乗.txt": second byte is '\'
inline const std::string k_link = "\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD.lnk";  // "快捷方式.lnk"
inline const std::string k_content = "jev conformance \xD6\xD0\xCE\xC4";   // "... 中文"
inline const std::string k_reg_key = "Software\\JevConformance";
inline const std::string k_reg_chinese_key = "\xD6\xD0\xCE\xC4\xBC\xFC";  // "中文键"
inline const std::string k_reg_chinese_name = "\xC3\xFB\xB3\xC6";         // "名称"
inline const std::string k_reg_chinese_data = "\xD6\xB5";                 // "值"
// 2020-01-01 00:00:00 UTC as a FILETIME.
inline constexpr std::uint64_t k_known_time = 132223104000000000ull;

class Checker {
 public:
  void check(bool ok, const char* name, const std::string& detail = {}) {
    std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", name, detail.empty() ? "" : ": ",
                detail.c_str());
    if (!ok) ++failures_;
  }
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
};

void file_checks(platform::Platform& p, Checker& c);
void registry_checks(platform::Platform& p, Checker& c);
void system_checks(platform::Platform& p, Checker& c);

}  // namespace jev::conformance
