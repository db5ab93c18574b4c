// Texts the uninstaller shows in its window and in its one message (GBK bytes; the readable
// text follows each constant).
#pragma once

namespace jev::uninstall {

// 立即卸载: tag and caption of the start button in uninstall mode
inline constexpr const char k_text_uninstall_button[] = "\xC1\xA2\xBC\xB4\xD0\xB6\xD4\xD8";
// 正在为你卸载，请稍候……
inline constexpr const char k_text_uninstalling[] =
    "\xD5\xFD\xD4\xDA\xCE\xAA\xC4\xE3\xD0\xB6\xD4\xD8\xA3\xAC\xC7\xEB\xC9\xD4\xBA\xF2\xA1\xAD\xA1"
    "\xAD";
// 正在卸载…
inline constexpr const char k_text_uninstall_begins[] = "\xD5\xFD\xD4\xDA\xD0\xB6\xD4\xD8\xA1\xAD";
// 即将为你卸载“ ... ”
inline constexpr const char k_text_about_to_uninstall[] =
    "\xBC\xB4\xBD\xAB\xCE\xAA\xC4\xE3\xD0\xB6\xD4\xD8\xA1\xB0";
inline constexpr const char k_text_close_quote[] = "\xA1\xB1";
// " 卸载向导": behind product name and version in the window caption
inline constexpr const char k_text_caption_tail[] = "\x20\xD0\xB6\xD4\xD8\xCF\xF2\xB5\xBC";
// 卸载数据丢失或已损坏，无法卸载。
inline constexpr const char k_text_data_missing[] =
    "\xD0\xB6\xD4\xD8\xCA\xFD\xBE\xDD\xB6\xAA\xCA\xA7\xBB\xF2\xD2\xD1\xCB\xF0\xBB\xB5\xA3\xAC\xCE"
    "\xDE\xB7\xA8\xD0\xB6\xD4\xD8\xA1\xA3";

}  // namespace jev::uninstall
