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

// ---- The completion view when not everything went.
// 卸载未完成！: 三_标签 when something recorded stayed or nothing recorded was found
inline constexpr const char k_text_uninstall_incomplete[] =
    "\xD0\xB6\xD4\xD8\xCE\xB4\xCD\xEA\xB3\xC9\xA3\xA1";
// 以下项目未能删除，关闭占用它们的程序后再次卸载可删除其余部分：, followed by the first paths
inline constexpr const char k_text_items_stayed[] =
    "\xD2\xD4\xCF\xC2\xCF\xEE\xC4\xBF\xCE\xB4\xC4\xDC\xC9\xBE\xB3\xFD\xA3\xAC\xB9\xD8\xB1\xD5\xD5"
    "\xBC\xD3\xC3\xCB\xFC\xC3\xC7\xB5\xC4\xB3\xCC\xD0\xF2\xBA\xF3\xD4\xD9\xB4\xCE\xD0\xB6\xD4\xD8"
    "\xBF\xC9\xC9\xBE\xB3\xFD\xC6\xE4\xD3\xE0\xB2\xBF\xB7\xD6\xA3\xBA";
// 未找到安装时记录的文件，未删除任何内容：, followed by the install directory
inline constexpr const char k_text_nothing_found[] =
    "\xCE\xB4\xD5\xD2\xB5\xBD\xB0\xB2\xD7\xB0\xCA\xB1\xBC\xC7\xC2\xBC\xB5\xC4\xCE\xC4\xBC\xFE\xA3"
    "\xAC\xCE\xB4\xC9\xBE\xB3\xFD\xC8\xCE\xBA\xCE\xC4\xDA\xC8\xDD\xA3\xBA";
// ……: after the last path shown when more stayed
inline constexpr const char k_text_more_stayed[] = "\xA1\xAD\xA1\xAD";

}  // namespace jev::uninstall
