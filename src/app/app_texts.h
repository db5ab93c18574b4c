// The GBK texts of the program entry: keys of data.ini that the start-up reads itself, and the
// messages of the start-up's own stops.
#pragma once

namespace jev::app {

// 选择框_显示空间
inline constexpr const char* k_key_show_disk_space =
    "\xD1\xA1\xD4\xF1\xBF\xF2_\xCF\xD4\xCA\xBE\xBF\xD5\xBC\xE4";
// 压缩原大小
inline constexpr const char* k_key_unpacked_size = "\xD1\xB9\xCB\xF5\xD4\xAD\xB4\xF3\xD0\xA1";

// 无法写入临时文件夹 <folder>：磁盘空间不足或没有写入权限
inline constexpr const char* k_text_temp_unwritable =
    "\xCE\xDE\xB7\xA8\xD0\xB4\xC8\xEB\xC1\xD9\xCA\xB1\xCE\xC4\xBC\xFE\xBC\xD0\x20";
inline constexpr const char* k_text_temp_unwritable_reason =
    "\xA3\xBA\xB4\xC5\xC5\xCC\xBF\xD5\xBC\xE4\xB2\xBB\xD7\xE3\xBB\xF2\xC3\xBB\xD3\xD0\xD0\xB4\xC8"
    "\xEB\xC8\xA8\xCF\xDE";

}  // namespace jev::app
