// The GBK texts of the install layer in one place: messages and status lines, install modes,
// and the sections, keys, files and skin elements of the configuration that the page set-up
// reads. Each is written as escaped bytes with the readable text in the comment above it.
#pragma once

namespace jev::install {

// Status and messages of the install.
// 抽取:
inline constexpr const char* k_text_extracting = "\xB3\xE9\xC8\xA1: ";
// 运行程序:
inline constexpr const char* k_text_running_program = "\xD4\xCB\xD0\xD0\xB3\xCC\xD0\xF2: ";
// √已安装完成
inline constexpr const char* k_text_install_done =
    "\xA1\xCC\xD2\xD1\xB0\xB2\xD7\xB0\xCD\xEA\xB3\xC9 ";
// 请先填写好完整的安装路径后再执行下一步操作！
inline constexpr const char* k_text_fill_path =
    "\xC7\xEB\xCF\xC8\xCC\xEE\xD0\xB4\xBA\xC3\xCD\xEA\xD5\xFB\xB5\xC4\xB0\xB2\xD7\xB0\xC2\xB7\xBE"
    "\xB6\xBA\xF3\xD4\xD9\xD6\xB4\xD0\xD0\xCF\xC2\xD2\xBB\xB2\xBD\xB2\xD9\xD7\xF7\xA3\xA1";
// 请输入安装程序的密码才可继续安装
inline constexpr const char* k_text_password_prompt =
    "\xC7\xEB\xCA\xE4\xC8\xEB\xB0\xB2\xD7\xB0\xB3\xCC\xD0\xF2\xB5\xC4\xC3\xDC\xC2\xEB\xB2\xC5\xBF"
    "\xC9\xBC\xCC\xD0\xF8\xB0\xB2\xD7\xB0";
// 选择的路径含有中文字符，请重新选择
inline constexpr const char* k_text_path_has_chinese =
    "\xD1\xA1\xD4\xF1\xB5\xC4\xC2\xB7\xBE\xB6\xBA\xAC\xD3\xD0\xD6\xD0\xCE\xC4\xD7\xD6\xB7\xFB\xA3"
    "\xAC\xC7\xEB\xD6\xD8\xD0\xC2\xD1\xA1\xD4\xF1";
// 选择的路径有误，请重新选择
inline constexpr const char* k_text_path_wrong =
    "\xD1\xA1\xD4\xF1\xB5\xC4\xC2\xB7\xBE\xB6\xD3\xD0\xCE\xF3\xA3\xAC\xC7\xEB\xD6\xD8\xD0\xC2\xD1"
    "\xA1\xD4\xF1";
// 信息：
inline constexpr const char* k_text_info_title = "\xD0\xC5\xCF\xA2\xA3\xBA";
// 请选择安装目录
inline constexpr const char* k_text_choose_folder =
    "\xC7\xEB\xD1\xA1\xD4\xF1\xB0\xB2\xD7\xB0\xC4\xBF\xC2\xBC";
// 所需空间:
inline constexpr const char* k_text_space_needed = "\xCB\xF9\xD0\xE8\xBF\xD5\xBC\xE4: ";
// ；可用空间:
inline constexpr const char* k_text_space_free = "\xA3\xBB\xBF\xC9\xD3\xC3\xBF\xD5\xBC\xE4: ";
// 正在为你卸载，请稍候……
inline constexpr const char* k_text_uninstalling =
    "\xD5\xFD\xD4\xDA\xCE\xAA\xC4\xE3\xD0\xB6\xD4\xD8\xA3\xAC\xC7\xEB\xC9\xD4\xBA\xF2\xA1\xAD\xA1"
    "\xAD";
// 立即卸载
inline constexpr const char* k_text_uninstall_button = "\xC1\xA2\xBC\xB4\xD0\xB6\xD4\xD8";

// Failure messages of our own (the install stops and says what failed).
// 安装失败：
inline constexpr const char* k_text_install_failed = "\xB0\xB2\xD7\xB0\xCA\xA7\xB0\xDC\xA3\xBA";
// 安装包已损坏或不完整，无法安装。
inline constexpr const char* k_text_package_damaged =
    "\xB0\xB2\xD7\xB0\xB0\xFC\xD2\xD1\xCB\xF0\xBB\xB5\xBB\xF2\xB2\xBB\xCD\xEA\xD5\xFB\xA3\xAC\xCE"
    "\xDE\xB7\xA8\xB0\xB2\xD7\xB0\xA1\xA3";
// 解压密码错误
inline constexpr const char* k_text_wrong_password =
    "\xBD\xE2\xD1\xB9\xC3\xDC\xC2\xEB\xB4\xED\xCE\xF3";
// 文件校验错误（数据已损坏）
inline constexpr const char* k_text_crc_error =
    "\xCE\xC4\xBC\xFE\xD0\xA3\xD1\xE9\xB4\xED\xCE\xF3\xA3\xA8\xCA\xFD\xBE\xDD\xD2\xD1\xCB\xF0\xBB"
    "\xB5\xA3\xA9";
// 不支持的压缩方法
inline constexpr const char* k_text_unsupported =
    "\xB2\xBB\xD6\xA7\xB3\xD6\xB5\xC4\xD1\xB9\xCB\xF5\xB7\xBD\xB7\xA8";
// 无法写入文件（磁盘已满或没有权限）
inline constexpr const char* k_text_write_error =
    "\xCE\xDE\xB7\xA8\xD0\xB4\xC8\xEB\xCE\xC4\xBC\xFE\xA3\xA8\xB4\xC5\xC5\xCC\xD2\xD1\xC2\xFA\xBB"
    "\xF2\xC3\xBB\xD3\xD0\xC8\xA8\xCF\xDE\xA3\xA9";
// 数据已损坏或不完整
inline constexpr const char* k_text_damaged =
    "\xCA\xFD\xBE\xDD\xD2\xD1\xCB\xF0\xBB\xB5\xBB\xF2\xB2\xBB\xCD\xEA\xD5\xFB";
// 文件名不安全，已拒绝
inline constexpr const char* k_text_unsafe_path =
    "\xCE\xC4\xBC\xFE\xC3\xFB\xB2\xBB\xB0\xB2\xC8\xAB\xA3\xAC\xD2\xD1\xBE\xDC\xBE\xF8";
// 无法读取安装包
inline constexpr const char* k_text_read_error =
    "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1\xB0\xB2\xD7\xB0\xB0\xFC";
// 参数含有双引号，已拒绝
inline constexpr const char* k_text_refused =
    "\xB2\xCE\xCA\xFD\xBA\xAC\xD3\xD0\xCB\xAB\xD2\xFD\xBA\xC5\xA3\xAC\xD2\xD1\xBE\xDC\xBE\xF8";
// 文件：
inline constexpr const char* k_text_file = "\xCE\xC4\xBC\xFE\xA3\xBA";

// Install modes and booleans.
// 正常安装
inline constexpr const char* k_mode_normal = "\xD5\xFD\xB3\xA3\xB0\xB2\xD7\xB0";
// 直接安装
inline constexpr const char* k_mode_direct = "\xD6\xB1\xBD\xD3\xB0\xB2\xD7\xB0";
// 后台安装
inline constexpr const char* k_mode_background = "\xBA\xF3\xCC\xA8\xB0\xB2\xD7\xB0";
// 真
inline constexpr const char* k_true = "\xD5\xE6";
// ，
inline constexpr const char* k_fullwidth_comma = "\xA3\xAC";
// ！
inline constexpr const char* k_fullwidth_bang = "\xA3\xA1";

// Sections and keys of data.ini read by the page set-up.
// 木鱼软件安装配置
inline constexpr const char* k_section_main =
    "\xC4\xBE\xD3\xE3\xC8\xED\xBC\xFE\xB0\xB2\xD7\xB0\xC5\xE4\xD6\xC3";
// 木鱼软件名称
inline constexpr const char* k_key_product_name =
    "\xC4\xBE\xD3\xE3\xC8\xED\xBC\xFE\xC3\xFB\xB3\xC6";
// 压缩包文件名
inline constexpr const char* k_key_archive_file_name =
    "\xD1\xB9\xCB\xF5\xB0\xFC\xCE\xC4\xBC\xFE\xC3\xFB";
// 公司名称
inline constexpr const char* k_key_company_name = "\xB9\xAB\xCB\xBE\xC3\xFB\xB3\xC6";
// 软件版本
inline constexpr const char* k_key_product_version = "\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE";
// 安装密码
inline constexpr const char* k_key_install_password = "\xB0\xB2\xD7\xB0\xC3\xDC\xC2\xEB";
// 包内的程序名
inline constexpr const char* k_key_main_program =
    "\xB0\xFC\xC4\xDA\xB5\xC4\xB3\xCC\xD0\xF2\xC3\xFB";
// 自动添加路径
inline constexpr const char* k_key_auto_append = "\xD7\xD4\xB6\xAF\xCC\xED\xBC\xD3\xC2\xB7\xBE\xB6";
// 浏览目录自动添加
inline constexpr const char* k_key_browse_append =
    "\xE4\xAF\xC0\xC0\xC4\xBF\xC2\xBC\xD7\xD4\xB6\xAF\xCC\xED\xBC\xD3";
// 是否生成卸载程序
inline constexpr const char* k_key_generate_uninstaller =
    "\xCA\xC7\xB7\xF1\xC9\xFA\xB3\xC9\xD0\xB6\xD4\xD8\xB3\xCC\xD0\xF2";
// 同意条款k
inline constexpr const char* k_key_agree_default = "\xCD\xAC\xD2\xE2\xCC\xF5\xBF\xEEk";
// safe
inline constexpr const char* k_key_safe = "safe";
// I_reg
inline constexpr const char* k_key_registry_view = "I_reg";
// 选择框_优先二次路径
inline constexpr const char* k_key_prefer_previous =
    "\xD1\xA1\xD4\xF1\xBF\xF2_\xD3\xC5\xCF\xC8\xB6\xFE\xB4\xCE\xC2\xB7\xBE\xB6";
// 安装位置
inline constexpr const char* k_key_install_location = "\xB0\xB2\xD7\xB0\xCE\xBB\xD6\xC3";
// 卸载模式
inline constexpr const char* k_key_uninstall_mode = "\xD0\xB6\xD4\xD8\xC4\xA3\xCA\xBD";
// 基本组件勾选
inline constexpr const char* k_key_component_ticks =
    "\xBB\xF9\xB1\xBE\xD7\xE9\xBC\xFE\xB9\xB4\xD1\xA1";
// 安装模式
inline constexpr const char* k_key_install_mode = "\xB0\xB2\xD7\xB0\xC4\xA3\xCA\xBD";
// 安装后是否显示完成界面
inline constexpr const char* k_key_show_finish =
    "\xB0\xB2\xD7\xB0\xBA\xF3\xCA\xC7\xB7\xF1\xCF\xD4\xCA\xBE\xCD\xEA\xB3\xC9\xBD\xE7\xC3\xE6";
// 界面_可视
inline constexpr const char* k_section_visible = "\xBD\xE7\xC3\xE6_\xBF\xC9\xCA\xD3";
// 选择组件可视
inline constexpr const char* k_key_component_button_visible =
    "\xD1\xA1\xD4\xF1\xD7\xE9\xBC\xFE\xBF\xC9\xCA\xD3";
// 完成后选项_列表
inline constexpr const char* k_section_finish_list =
    "\xCD\xEA\xB3\xC9\xBA\xF3\xD1\xA1\xCF\xEE_\xC1\xD0\xB1\xED";
// y
inline constexpr const char* k_key_finish_top = "y";
// 安装包命令行
inline constexpr const char* k_section_switches =
    "\xB0\xB2\xD7\xB0\xB0\xFC\xC3\xFC\xC1\xEE\xD0\xD0";
// ml
inline constexpr const char* k_section_ml = "ml";
// 自述文本_开始
inline constexpr const char* k_record_readme = "\xD7\xD4\xCA\xF6\xCE\xC4\xB1\xBE_\xBF\xAA\xCA\xBC";

// Files of the configuration directory.
// data.ini
inline constexpr const char* k_file_data_ini = "data.ini";
// 界面图片.jpg
inline constexpr const char* k_file_page_picture = "\xBD\xE7\xC3\xE6\xCD\xBC\xC6\xAC.jpg";
// 界面小图片.jpg
inline constexpr const char* k_file_small_picture = "\xBD\xE7\xC3\xE6\xD0\xA1\xCD\xBC\xC6\xAC.jpg";
// 界面大图片.jpg
inline constexpr const char* k_file_large_picture = "\xBD\xE7\xC3\xE6\xB4\xF3\xCD\xBC\xC6\xAC.jpg";
// 卸载程序图标.ico
inline constexpr const char* k_file_uninstaller_icon =
    "\xD0\xB6\xD4\xD8\xB3\xCC\xD0\xF2\xCD\xBC\xB1\xEA.ico";
// 界面安装时图像.jpg
inline constexpr const char* k_file_installing_picture =
    "\xBD\xE7\xC3\xE6\xB0\xB2\xD7\xB0\xCA\xB1\xCD\xBC\xCF\xF1.jpg";
// setup.ico
inline constexpr const char* k_file_setup_icon = "setup.ico";
// xgn.skn
inline constexpr const char* k_file_skin = "xgn.skn";
// Except.ini
inline constexpr const char* k_file_except = "Except.ini";

// Skin elements of xgn.skn (the state digit 1-3 follows the name).
// 按钮_立即安装
inline constexpr const char* k_skin_install_button =
    "\xB0\xB4\xC5\xA5_\xC1\xA2\xBC\xB4\xB0\xB2\xD7\xB0";
// 按钮_立即卸载
inline constexpr const char* k_skin_uninstall_button =
    "\xB0\xB4\xC5\xA5_\xC1\xA2\xBC\xB4\xD0\xB6\xD4\xD8";
// 按钮_完成安装
inline constexpr const char* k_skin_finish_button =
    "\xB0\xB4\xC5\xA5_\xCD\xEA\xB3\xC9\xB0\xB2\xD7\xB0";
// 按钮_自定义_边框安装
inline constexpr const char* k_skin_custom_button =
    "\xB0\xB4\xC5\xA5_\xD7\xD4\xB6\xA8\xD2\xE5_\xB1\xDF\xBF\xF2\xB0\xB2\xD7\xB0";
// 进度条_进度皮肤
inline constexpr const char* k_skin_progress =
    "\xBD\xF8\xB6\xC8\xCC\xF5_\xBD\xF8\xB6\xC8\xC6\xA4\xB7\xF4";
// 文本_I
inline constexpr const char* k_skin_text_layout = "\xCE\xC4\xB1\xBE_I";
// $,
inline constexpr const char* k_layout_separator = "$,";
// ￥,
inline constexpr const char* k_layout_text_separator = "\xA3\xA4,";
// 发光
inline constexpr const char* k_layout_glow = "\xB7\xA2\xB9\xE2";
// 微软雅黑
inline constexpr const char* k_font_face = "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA";
// %ProductName%
inline constexpr const char* k_var_product_name = "%ProductName%";
// %Version%
inline constexpr const char* k_var_version = "%Version%";
// %InstallPath%
inline constexpr const char* k_var_install_path = "%InstallPath%";

// Previous install location.
// SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\ (the product name follows)
inline constexpr const char* k_uninstall_key_prefix =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// InstallLocation
inline constexpr const char* k_value_install_location = "InstallLocation";
// GetReg(
inline constexpr const char* k_getreg_open = "GetReg(";

// Uninstall mode: the uninstaller's settings and skin records.
// 软件卸载配置
inline constexpr const char* k_section_uninstall =
    "\xC8\xED\xBC\xFE\xD0\xB6\xD4\xD8\xC5\xE4\xD6\xC3";
// 软件名称
inline constexpr const char* k_key_uninstall_product = "\xC8\xED\xBC\xFE\xC3\xFB\xB3\xC6";
// x皮肤
inline constexpr const char* k_record_uninstall_skin = "x\xC6\xA4\xB7\xF4";
// 卸载皮肤
inline constexpr const char* k_record_uninstall_frame = "\xD0\xB6\xD4\xD8\xC6\xA4\xB7\xF4";
// 界面大图片
inline constexpr const char* k_record_large_picture = "\xBD\xE7\xC3\xE6\xB4\xF3\xCD\xBC\xC6\xAC";
inline constexpr const char* k_file_uninst_ini = "\\uninst.ini";

}  // namespace jev::install
