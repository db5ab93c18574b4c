// The GBK texts of the program entry: keys of data.ini that the start-up reads itself.
#pragma once

namespace jev::app {

// 选择框_显示空间
inline constexpr const char* k_key_show_disk_space =
    "\xD1\xA1\xD4\xF1\xBF\xF2_\xCF\xD4\xCA\xBE\xBF\xD5\xBC\xE4";
// 压缩原大小
inline constexpr const char* k_key_unpacked_size = "\xD1\xB9\xCB\xF5\xD4\xAD\xB4\xF3\xD0\xA1";

}  // namespace jev::app
