// The GBK texts of the configuration layer: file names, INI sections and keys, variable names,
// install modes and messages, as the package format and its builder spell them. Escaped bytes,
// the readable text in the comment above each.
#pragma once

#include <string_view>

namespace jev::config {

// ---- Variables and their files

inline constexpr std::string_view k_variable_file = "variable.ini";
// ASCII characters have the same bytes in GBK, so these file names need no escapes. Each is a bare
// name without a directory. The views point at string literals, so they own nothing and stay valid
// for the whole run.
inline constexpr std::string_view k_var_data_file = "var_data.ini";
// read_config_value opens this file again for each setting it reads, always under the
// configuration directory. Its main section is k_main_section.
inline constexpr std::string_view k_data_ini_file = "data.ini";
inline constexpr std::string_view k_registry_items_file = "JEVREG.db";
// Shares its stem with k_plugin_store_file, but the list is JEVDLL_s.ini and the store JEVDLL.db,
// so one name cannot be made from the other by changing the extension alone.
inline constexpr std::string_view k_plugin_list_file = "JEVDLL_s.ini";
inline constexpr std::string_view k_plugin_store_file = "JEVDLL.db";
inline constexpr std::string_view k_interface_texts_file = "GUItext.ini";
inline constexpr std::string_view k_exception_list_file = "Except.ini";
// "数据"
inline constexpr std::string_view k_variable_value_key = "\xCA\xFD\xBE\xDD";
// "#资源数据_"
inline constexpr std::string_view k_resource_prefix = "#\xD7\xCA\xD4\xB4\xCA\xFD\xBE\xDD_";
// "#！★！#"
inline constexpr std::string_view k_uninstaller_data_separator = "#\xA3\xA1\xA1\xEF\xA3\xA1#";

// ---- Section of the main settings and its keys read here

// "木鱼软件安装配置"
inline constexpr std::string_view k_main_section =
    "\xC4\xBE\xD3\xE3\xC8\xED\xBC\xFE\xB0\xB2\xD7\xB0\xC5\xE4\xD6\xC3";
// "木鱼软件名称"
inline constexpr std::string_view k_key_product_name =
    "\xC4\xBE\xD3\xE3\xC8\xED\xBC\xFE\xC3\xFB\xB3\xC6";
// "软件版本"
inline constexpr std::string_view k_key_product_version = "\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE";
// "公司名称"
inline constexpr std::string_view k_key_company_name = "\xB9\xAB\xCB\xBE\xC3\xFB\xB3\xC6";
// "包内的程序名"
inline constexpr std::string_view k_key_main_program =
    "\xB0\xFC\xC4\xDA\xB5\xC4\xB3\xCC\xD0\xF2\xC3\xFB";
// "安装包封装模式"
inline constexpr std::string_view k_key_packaging_mode =
    "\xB0\xB2\xD7\xB0\xB0\xFC\xB7\xE2\xD7\xB0\xC4\xA3\xCA\xBD";
// "压缩分卷数"
inline constexpr std::string_view k_key_volume_count = "\xD1\xB9\xCB\xF5\xB7\xD6\xBE\xED\xCA\xFD";
// "压缩分卷文件名"
inline constexpr std::string_view k_key_volume_names =
    "\xD1\xB9\xCB\xF5\xB7\xD6\xBE\xED\xCE\xC4\xBC\xFE\xC3\xFB";
// "分卷大小"
inline constexpr std::string_view k_key_volume_size = "\xB7\xD6\xBE\xED\xB4\xF3\xD0\xA1";

// ---- Command line

// "安装包命令行"
inline constexpr std::string_view k_switch_section =
    "\xB0\xB2\xD7\xB0\xB0\xFC\xC3\xFC\xC1\xEE\xD0\xD0";
// "直接安装"
inline constexpr std::string_view k_key_path_switch = "p";
// Differs from "p" and "hp" by its first letter only. An IniFile lookup compares whole key names,
// so reading "p" never returns the value of "jp", whatever their order in the section.
inline constexpr std::string_view k_key_direct_switch = "jp";
inline constexpr std::string_view k_key_hide_finish_switch = "hideend";
// This is the name of a setting, not a mode. The mode itself is the text k_mode_background, which
// split_payload.cpp compares byte for byte with the install mode in effect, so the two are not
// interchangeable.
inline constexpr std::string_view k_key_background_switch = "hp";
// Install modes the switches select.
inline constexpr std::string_view k_mode_direct = "\xD6\xB1\xBD\xD3\xB0\xB2\xD7\xB0";
// "后台安装"
inline constexpr std::string_view k_mode_background = "\xBA\xF3\xCC\xA8\xB0\xB2\xD7\xB0";

// ---- Split volumes

// "缺少分卷文件:"
inline constexpr std::string_view k_missing_volume_text =
    "\xC8\xB1\xC9\xD9\xB7\xD6\xBE\xED\xCE\xC4\xBC\xFE:";
// "运行失败"
inline constexpr std::string_view k_missing_volume_title = "\xD4\xCB\xD0\xD0\xCA\xA7\xB0\xDC";

// ---- Shortcut records

// "新建快捷方式参数"
inline constexpr std::string_view k_shortcut_section =
    "\xD0\xC2\xBD\xA8\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD\xB2\xCE\xCA\xFD";
// "欲运行的次数"
inline constexpr std::string_view k_key_run_count =
    "\xD3\xFB\xD4\xCB\xD0\xD0\xB5\xC4\xB4\xCE\xCA\xFD";
// "参数快捷方式名"
inline constexpr std::string_view k_key_shortcut_name =
    "\xB2\xCE\xCA\xFD\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD\xC3\xFB";
// "参数文件名"
inline constexpr std::string_view k_key_shortcut_target =
    "\xB2\xCE\xCA\xFD\xCE\xC4\xBC\xFE\xC3\xFB";
// "参数命令行"
inline constexpr std::string_view k_key_shortcut_arguments =
    "\xB2\xCE\xCA\xFD\xC3\xFC\xC1\xEE\xD0\xD0";
// "参数生成位置"
inline constexpr std::string_view k_key_shortcut_locations =
    "\xB2\xCE\xCA\xFD\xC9\xFA\xB3\xC9\xCE\xBB\xD6\xC3";
// "参数是否卸载"
inline constexpr std::string_view k_key_shortcut_for_uninstall =
    "\xB2\xCE\xCA\xFD\xCA\xC7\xB7\xF1\xD0\xB6\xD4\xD8";
// "快捷方式图标"
inline constexpr std::string_view k_key_shortcut_icon =
    "\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD\xCD\xBC\xB1\xEA";
// "快捷方式描述"
inline constexpr std::string_view k_key_shortcut_description =
    "\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD\xC3\xE8\xCA\xF6";

// ---- Finish options

// "完成后选项_主运行程序"
inline constexpr std::string_view k_finish_main_section =
    "\xCD\xEA\xB3\xC9\xBA\xF3\xD1\xA1\xCF\xEE_\xD6\xF7\xD4\xCB\xD0\xD0\xB3\xCC\xD0\xF2";
// "完成后选项_执行程序"
inline constexpr std::string_view k_finish_program_section =
    "\xCD\xEA\xB3\xC9\xBA\xF3\xD1\xA1\xCF\xEE_\xD6\xB4\xD0\xD0\xB3\xCC\xD0\xF2";
// "完成后选项_访问网络"
inline constexpr std::string_view k_finish_web_section =
    "\xCD\xEA\xB3\xC9\xBA\xF3\xD1\xA1\xCF\xEE_\xB7\xC3\xCE\xCA\xCD\xF8\xC2\xE7";
// "完成后选项_列表"
inline constexpr std::string_view k_finish_list_section =
    "\xCD\xEA\xB3\xC9\xBA\xF3\xD1\xA1\xCF\xEE_\xC1\xD0\xB1\xED";
// "显示"
inline constexpr std::string_view k_key_show = "\xCF\xD4\xCA\xBE";
// "文件路径"
inline constexpr std::string_view k_key_file_path = "\xCE\xC4\xBC\xFE\xC2\xB7\xBE\xB6";
// "选项标题"
inline constexpr std::string_view k_key_option_caption = "\xD1\xA1\xCF\xEE\xB1\xEA\xCC\xE2";
// "网页地址"
inline constexpr std::string_view k_key_web_address = "\xCD\xF8\xD2\xB3\xB5\xD8\xD6\xB7";
// "次数"
inline constexpr std::string_view k_key_list_count = "\xB4\xCE\xCA\xFD";
// "标题"
inline constexpr std::string_view k_key_list_caption = "\xB1\xEA\xCC\xE2";
// "可视"
inline constexpr std::string_view k_key_list_visible = "\xBF\xC9\xCA\xD3";
// "选中"
inline constexpr std::string_view k_key_list_ticked = "\xD1\xA1\xD6\xD0";
// "程序"
inline constexpr std::string_view k_key_list_program = "\xB3\xCC\xD0\xF2";
// "运行 "
inline constexpr std::string_view k_run_caption_prefix = "\xD4\xCB\xD0\xD0 ";

// ---- Run lists

// "解压后运行的参数"
inline constexpr std::string_view k_run_section =
    "\xBD\xE2\xD1\xB9\xBA\xF3\xD4\xCB\xD0\xD0\xB5\xC4\xB2\xCE\xCA\xFD";
// "卸载时运行命令"
inline constexpr std::string_view k_uninstall_run_section =
    "\xD0\xB6\xD4\xD8\xCA\xB1\xD4\xCB\xD0\xD0\xC3\xFC\xC1\xEE";
// "是否外部运行"
inline constexpr std::string_view k_key_run_external =
    "\xCA\xC7\xB7\xF1\xCD\xE2\xB2\xBF\xD4\xCB\xD0\xD0";
// "参数运行文件名"
inline constexpr std::string_view k_key_run_command =
    "\xB2\xCE\xCA\xFD\xD4\xCB\xD0\xD0\xCE\xC4\xBC\xFE\xC3\xFB";
// "是否隐藏窗口"
inline constexpr std::string_view k_key_run_hidden =
    "\xCA\xC7\xB7\xF1\xD2\xFE\xB2\xD8\xB4\xB0\xBF\xDA";
// "是否等待返回"
inline constexpr std::string_view k_key_run_wait =
    "\xCA\xC7\xB7\xF1\xB5\xC8\xB4\xFD\xB7\xB5\xBB\xD8";
// "作用方案"
inline constexpr std::string_view k_key_run_phase = "\xD7\xF7\xD3\xC3\xB7\xBD\xB0\xB8";
// "解压后运行"
inline constexpr std::string_view k_phase_after_extract =
    "\xBD\xE2\xD1\xB9\xBA\xF3\xD4\xCB\xD0\xD0";

// ---- Built-in variables (names as variable.ini spells them)

inline constexpr std::string_view k_var_product_name = "%ProductName%";
// The percent signs belong to the name here and in all the names below. A comparison or
// replacement with these constants therefore covers the whole token and leaves no stray percent
// sign behind.
inline constexpr std::string_view k_var_version = "%Version%";
// The spelling in the files is CompanyCopyright, although the constant speaks of the company only.
// The constant can be renamed freely; its text cannot, because existing packages contain it.
inline constexpr std::string_view k_var_company = "%CompanyCopyright%";
inline constexpr std::string_view k_var_main_exe = "%MainExe%";
// Windows has an environment variable of this name too, as it has for UserName, UserProfile and
// AppData, and ignores letter case in such names. Text passed through the system's own expansion
// would lose these tokens to the system's values before the installer's variables are applied.
inline constexpr std::string_view k_var_program_files = "%ProgramFiles%";
// The closing percent sign keeps this name apart from the one above: both begin with
// "%ProgramFiles", and the 14th character is '%' there but '_' here. Replacing one therefore never
// damages the other, and the order of replacement does not matter.
inline constexpr std::string_view k_var_program_files_x86 = "%ProgramFiles_x86%";
inline constexpr std::string_view k_var_temp_dir = "%TempDir%";
inline constexpr std::string_view k_var_windows_dir = "%WindowsDir%";
// On 64-bit Windows the System32 folder holds the 64-bit system files, and a 32-bit process that
// opens it is redirected to SysWOW64 unless it turns the redirection off. The same path text can
// thus lead to different files depending on the process.
inline constexpr std::string_view k_var_system32 = "%System32%";
// The capitals differ from the usual spelling of the folder, SysWOW64. Paths on Windows do not
// care, but a case-sensitive search for the variable finds this spelling only.
inline constexpr std::string_view k_var_syswow64 = "%SysWoW64%";
// Written in capitals throughout, unlike its neighbours. The letter case is part of the package
// format, so it is not to be evened out.
inline constexpr std::string_view k_var_fonts = "%FONTS%";
inline constexpr std::string_view k_var_menu_dir = "%MenuDir%";
inline constexpr std::string_view k_var_install_path = "%InstallPath%";
inline constexpr std::string_view k_var_desktop = "%Desktop%";
// Singular, unlike the "My Documents" folder of Windows. The registry knows that folder by yet
// another name, k_personal_value.
inline constexpr std::string_view k_var_my_document = "%MyDocument%";
inline constexpr std::string_view k_var_user_name = "%UserName%";
inline constexpr std::string_view k_var_run_path = "%RunPath%";
inline constexpr std::string_view k_var_ac = "%AC%";
// The place depends on the Windows version: the user profile followed by one of the two
// k_quick_launch_tail texts below.
inline constexpr std::string_view k_var_quick_launch = "%QuickLaunch%";
inline constexpr std::string_view k_var_user_profile = "%UserProfile%";
inline constexpr std::string_view k_var_app_data = "%AppData%";
inline constexpr std::string_view k_var_last_in_path = "%LastInPath%";
inline constexpr std::string_view k_var_et = "%ET%";

// The wrapper whose content the registry items want with doubled backslashes.
inline constexpr std::string_view k_qft_open = "QFT(";
// On its own this is an ordinary character that also occurs in paths such as "C:\Program Files
// (x86)". It has a meaning only as the partner of k_qft_open: in "QFT(C:\App)" the content starts
// at offset 4, after the opening text, and ends before this character.
inline constexpr std::string_view k_qft_close = ")";

// Registry places the variables read.
inline constexpr std::string_view k_shell_folders_key =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Under Shell Folders, Windows keeps the path of the current user's documents folder in the value
// of this name.
inline constexpr std::string_view k_personal_value = "Personal";
// Ends with a backslash so that a product's subkey name can be appended directly, while
// k_shell_folders_key is a complete key and has none. Neither text names a root key, so the caller
// chooses it. Under the local machine root, 32-bit and 64-bit processes see separate copies of
// this branch.
inline constexpr std::string_view k_uninstall_key_prefix =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Installers are free to leave this value out of their uninstall entry, so a product can be
// registered without it.
inline constexpr std::string_view k_install_location_value = "InstallLocation";

// Quick Launch below the user profile, from Windows 6.0 on and before.
inline constexpr std::string_view k_quick_launch_tail =
    "\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch";
// Before Windows 6.0 the roaming data lay in "Application Data" directly below the profile. Both
// tails start with a backslash and so follow a profile path without a trailing one: "C:\Documents
// and Settings\User" gives "C:\Documents and Settings\User\Application Data\...".
inline constexpr std::string_view k_quick_launch_tail_xp =
    "\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch";

}  // namespace jev::config
