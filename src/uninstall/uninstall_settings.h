// Names inside the uninstaller data file and its settings (GBK bytes; the readable text follows
// each constant). The installer writes them, the uninstaller reads them: both use these.
#pragma once

#include <string_view>

namespace jev::uninstall {

// ---- The uninstaller's settings (uninst.ini): sections and keys.
// 软件卸载配置
inline constexpr std::string_view k_section_uninstall =
    "\xC8\xED\xBC\xFE\xD0\xB6\xD4\xD8\xC5\xE4\xD6\xC3";
// 软件名称
inline constexpr std::string_view k_key_product_name = "\xC8\xED\xBC\xFE\xC3\xFB\xB3\xC6";
// 软件版本
inline constexpr std::string_view k_key_product_version = "\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE";
// 主程序名
inline constexpr std::string_view k_key_main_program = "\xD6\xF7\xB3\xCC\xD0\xF2\xC3\xFB";
// 卸载路径
inline constexpr std::string_view k_key_install_path = "\xD0\xB6\xD4\xD8\xC2\xB7\xBE\xB6";
// 快捷方式个数
inline constexpr std::string_view k_key_shortcut_count =
    "\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD\xB8\xF6\xCA\xFD";
// 卸载模式
inline constexpr std::string_view k_key_uninstall_mode = "\xD0\xB6\xD4\xD8\xC4\xA3\xCA\xBD";
// 快捷方式: followed by the record number N
inline constexpr std::string_view k_key_shortcut_prefix = "\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD";
// 注册表视图: view of the uninstall key: "64" or "32" (this program's own key)
inline constexpr std::string_view k_key_uninstall_key_view =
    "\xD7\xA2\xB2\xE1\xB1\xED\xCA\xD3\xCD\xBC";
// 安装包命令行
inline constexpr std::string_view k_section_switches =
    "\xB0\xB2\xD7\xB0\xB0\xFC\xC3\xFC\xC1\xEE\xD0\xD0";
// jp
inline constexpr std::string_view k_key_switch_direct = "jp";
// hideend
inline constexpr std::string_view k_key_switch_hide_end = "hideend";
// hp
inline constexpr std::string_view k_key_switch_background = "hp";
// 卸载时运行命令
inline constexpr std::string_view k_section_commands =
    "\xD0\xB6\xD4\xD8\xCA\xB1\xD4\xCB\xD0\xD0\xC3\xFC\xC1\xEE";
// 欲运行的次数
inline constexpr std::string_view k_key_command_count =
    "\xD3\xFB\xD4\xCB\xD0\xD0\xB5\xC4\xB4\xCE\xCA\xFD";
// 是否外部运行: followed by N
inline constexpr std::string_view k_key_command_external =
    "\xCA\xC7\xB7\xF1\xCD\xE2\xB2\xBF\xD4\xCB\xD0\xD0";
// 参数运行文件名: followed by N
inline constexpr std::string_view k_key_command_text =
    "\xB2\xCE\xCA\xFD\xD4\xCB\xD0\xD0\xCE\xC4\xBC\xFE\xC3\xFB";
// 是否隐藏窗口: followed by N
inline constexpr std::string_view k_key_command_hidden =
    "\xCA\xC7\xB7\xF1\xD2\xFE\xB2\xD8\xB4\xB0\xBF\xDA";
// 是否等待返回: followed by N
inline constexpr std::string_view k_key_command_wait =
    "\xCA\xC7\xB7\xF1\xB5\xC8\xB4\xFD\xB7\xB5\xBB\xD8";

// ---- Keyed records behind the INI text.
// 卸载路径: the uninstall path list, CR LF separated
inline constexpr std::string_view k_record_paths = "\xD0\xB6\xD4\xD8\xC2\xB7\xBE\xB6";
// 卸载注册表: registry lines, CR LF separated
inline constexpr std::string_view k_record_registry = "\xD0\xB6\xD4\xD8\xD7\xA2\xB2\xE1\xB1\xED";
// 卸载注册表视图: one line per registry line: "64" when it was written in the 64-bit view, else
// empty (this program's own record)
inline constexpr std::string_view k_record_registry_views =
    "\xD0\xB6\xD4\xD8\xD7\xA2\xB2\xE1\xB1\xED\xCA\xD3\xCD\xBC";

// 卸载目录: the folders the installation created, CR LF separated, parents before children
// (this program's own record; an uninst.dat without it removes no folder but the install
// directory's own empty ones that the path list names)
inline constexpr std::string_view k_record_directories = "\xD0\xB6\xD4\xD8\xC4\xBF\xC2\xBC";
// 卸载注册表类型: one line per registry line: "key" when the install created the item's key,
// else empty: only the value goes (this program's own record)
inline constexpr std::string_view k_record_registry_kinds =
    "\xD0\xB6\xD4\xD8\xD7\xA2\xB2\xE1\xB1\xED\xC0\xE0\xD0\xCD";

// ---- Keyed records of the skin section.
// 界面小图片
inline constexpr std::string_view k_record_small_picture =
    "\xBD\xE7\xC3\xE6\xD0\xA1\xCD\xBC\xC6\xAC";
// 界面大图片
inline constexpr std::string_view k_record_large_picture =
    "\xBD\xE7\xC3\xE6\xB4\xF3\xCD\xBC\xC6\xAC";
// 版权
inline constexpr std::string_view k_record_copyright = "\xB0\xE6\xC8\xA8";
// x皮肤
inline constexpr std::string_view k_record_skin = "x\xC6\xA4\xB7\xF4";

// ---- Uninstall modes (卸载模式) and the third argument the launcher passes.
// 后台卸载
inline constexpr std::string_view k_mode_background_uninstall = "\xBA\xF3\xCC\xA8\xD0\xB6\xD4\xD8";
// 直接卸载
inline constexpr std::string_view k_mode_direct_uninstall = "\xD6\xB1\xBD\xD3\xD0\xB6\xD4\xD8";
// 卸载
inline constexpr std::string_view k_arg_uninstall = "\xD0\xB6\xD4\xD8";

// ---- Files of the install and work directories.
// uninst.exe
inline constexpr std::string_view k_file_uninst_exe = "uninst.exe";
// uninst.dat
inline constexpr std::string_view k_file_uninst_dat = "uninst.dat";
// uninst.ini
inline constexpr std::string_view k_file_uninst_ini = "uninst.ini";
// uninst.ico
inline constexpr std::string_view k_file_uninst_ico = "uninst.ico";

}  // namespace jev::uninstall
