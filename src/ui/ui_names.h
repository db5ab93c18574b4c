// Names and texts of the wizard's forms, as the forms and the package spell them (GBK bytes;
// the readable text follows each constant). The one place in this layer that holds them.
#pragma once

namespace jev::ui {

// ---- the main form and its controls
inline constexpr const char k_form_name[] = "\xB4\xB0\xBF\xDA";  // 窗口
inline constexpr const char k_close_button[] =
    "\xCD\xBC\xC6\xAC\xB0\xB4\xC5\xA5\x45\x58\x31";  // 图片按钮EX1
inline constexpr const char k_minimise_button[] =
    "\xCD\xBC\xC6\xAC\xB0\xB4\xC5\xA5\x45\x58\x32";                        // 图片按钮EX2
inline constexpr const char k_timer_uninstall[] = "\xCA\xB1\xD6\xD3\x32";  // 时钟2
inline constexpr const char k_licence_close_button[] =
    "\xD0\xED\xBF\xC9\x5F\xB0\xB4\xC5\xA5\x45\x58\x31";  // 许可_按钮EX1
inline constexpr const char k_page_container[] = "\xD1\xA1\xD4\xF1\xBC\xD0\x31";  // 选择夹1
inline constexpr const char k_notice_label[] = "\xB1\xEA\xC7\xA9\x45\x58\x31";    // 标签EX1
inline constexpr const char k_disk_space_label[] =
    "\xB6\xFE\x5F\xB1\xEA\xC7\xA9\x5F\xCF\xD4\xCA\xBE\xBF\xD5\xBC\xE4";  // 二_标签_显示空间
inline constexpr const char k_install_button[] =
    "\xD2\xBB\x5F\xB0\xB4\xC5\xA5\x5F\xC1\xA2\xBC\xB4\xB0\xB2\xD7\xB0";  // 一_按钮_立即安装
inline constexpr const char k_finish_button[] =
    "\xCB\xC4\x5F\xB0\xB4\xC5\xA5\x5F\xCD\xEA\xB3\xC9\xB0\xB2\xD7\xB0";  // 四_按钮_完成安装
inline constexpr const char k_option_template[] =
    "\xB3\xF5\xCA\xBC\xBB\xAF\xB5\xC4\xD1\xA1\xD4\xF1\xBF\xF2";  // 初始化的选择框
inline constexpr const char k_uninstall_done_button[] =
    "\xD0\xB6\xD4\xD8\xCD\xEA\xB3\xC9\xB0\xB4\xC5\xA5";  // 卸载完成按钮
inline constexpr const char k_progress_bar[] = "\xC8\xFD\x5F\xBD\xF8\xB6\xC8\xCC\xF5";  // 三_进度条
inline constexpr const char k_status_label[] = "\xC8\xFD\x5F\xB1\xEA\xC7\xA9";  // 三_标签
inline constexpr const char k_back_button[] =
    "\xB6\xFE\x5F\xB0\xB4\xC5\xA5\x5F\xB7\xB5\xBB\xD8";  // 二_按钮_返回
inline constexpr const char k_install_button_2[] =
    "\xB6\xFE\x5F\xB0\xB4\xC5\xA5\x5F\xC1\xA2\xBC\xB4\xB0\xB2\xD7\xB0";  // 二_按钮_立即安装
inline constexpr const char k_path_label[] =
    "\xB6\xFE\x5F\xB1\xEA\xC7\xA9\x5F\xB0\xB2\xD7\xB0\xCE\xBB\xD6\xC3";  // 二_标签_安装位置
inline constexpr const char k_browse_button[] =
    "\xB6\xFE\x5F\xB0\xB4\xC5\xA5\x5F\xE4\xAF\xC0\xC0";  // 二_按钮_浏览
inline constexpr const char k_quick_launch_box[] =
    "\xB6\xFE\x5F\xD1\xA1\xD4\xF1\xBF\xF2\x5F\xBF\xEC\xCB\xD9\xC6\xF4\xB6\xAF\xC0\xB8";  // 二_选择框_快速启动栏
inline constexpr const char k_start_menu_box[] =
    "\xB6\xFE\x5F\xD1\xA1\xD4\xF1\xBF\xF2\x5F\xBF\xAA\xCA\xBC\xB2\xCB\xB5\xA5";  // 二_选择框_开始菜单
inline constexpr const char k_desktop_box[] =
    "\xB6\xFE\x5F\xD1\xA1\xD4\xF1\xBF\xF2\x5F\xD7\xC0\xC3\xE6\xBF\xEC\xBD\xDD\xB7\xBD\xCA"
    "\xBD";  // 二_选择框_桌面快捷方式
inline constexpr const char k_path_edit[] =
    "\xB6\xFE\x5F\xB1\xE0\xBC\xAD\xBF\xF2\x5F\xB0\xB2\xD7\xB0\xCE\xBB\xD6\xC3";  // 二_编辑框_安装位置
inline constexpr const char k_custom_button[] =
    "\xD2\xBB\x5F\xB3\xAC\xBC\xB6\xB0\xB4\xC5\xA5\x45\x58\x31";  // 一_超级按钮EX1
inline constexpr const char k_licence_link[] =
    "\xD2\xBB\x5F\xB1\xEA\xC7\xA9\x5F\xD0\xED\xBF\xC9\xD0\xAD\xD2\xE9";  // 一_标签_许可协议
inline constexpr const char k_licence_box[] =
    "\xD2\xBB\x5F\xD1\xA1\xD4\xF1\xBF\xF2\x5F\xD0\xED\xBF\xC9\xD0\xAD\xD2\xE9";  // 一_选择框_许可协议
inline constexpr const char k_decor_frame[] = "\xB7\xD6\xD7\xE9\xBF\xF2\x45\x58\x31";  // 分组框EX1
inline constexpr const char k_info_label[] =
    "\xB1\xEA\xC7\xA9\x5F\xD0\xB6\xD4\xD8\xD0\xC5\xCF\xA2";  // 标签_卸载信息
inline constexpr const char k_install_picture[] =
    "\xC8\xFD\x5F\xCD\xBC\xC6\xAC\xBF\xF2";                                      // 三_图片框
inline constexpr const char k_timer_progress[] = "\xCA\xB1\xD6\xD3\x31";         // 时钟1
inline constexpr const char k_licence_group[] = "\xB7\xD6\xD7\xE9\xBF\xF2\x32";  // 分组框2
inline constexpr const char k_licence_edit[] =
    "\xD0\xED\xBF\xC9\x5F\xB1\xE0\xBC\xAD\xBF\xF2\x45\x58\x31";               // 许可_编辑框EX1
inline constexpr const char k_skin_frame[] = "\xB4\xB0\xBF\xDA\x45\x58\x31";  // 窗口EX1
inline constexpr const char k_prefix_page1[] = "\xD2\xBB";                    // 一
inline constexpr const char k_prefix_page2[] = "\xB6\xFE";                    // 二
inline constexpr const char k_prefix_page3[] = "\xC8\xFD";                    // 三
inline constexpr const char k_prefix_page4[] = "\xCB\xC4";                    // 四
inline constexpr const char k_prefix_licence[] = "\xD0\xED\xBF\xC9\x5F";      // 许可_
inline constexpr const char k_prefix_page1_[] = "\xD2\xBB\x5F";               // 一_
inline constexpr const char k_prefix_page3_[] = "\xC8\xFD\x5F";               // 三_
inline constexpr const char k_prefix_page4_[] = "\xCB\xC4\x5F";               // 四_

// ---- styles of controls in the form
inline constexpr const char k_style_blue_hot[] =
    "\xC0\xB6\xC9\xAB\xC8\xC8\xB5\xE3\xB1\xDF\xBF\xF2\xB0\xB4\xC5\xA5";  // 蓝色热点边框按钮
inline constexpr const char k_style_translucent_check[] =
    "\xB0\xEB\xCD\xB8\xC3\xF7\xD1\xA1\xD4\xF1\xBF\xF2";  // 半透明选择框
inline constexpr const char k_style_desktop_super[] =
    "\xD7\xC0\xC3\xE6\xB3\xAC\xBC\xB6\xB0\xB4\xC5\xA5";                      // 桌面超级按钮
inline constexpr const char k_style_outline[] = "\xCD\xE2\xD0\xCE\xBF\xF2";  // 外形框
inline constexpr const char k_style_shadow_window[] =
    "\xD2\xF5\xD3\xB0\xB4\xB0\xBF\xDA";  // 阴影窗口

// ---- texts
inline constexpr const char k_licence_caption[] = "\xD0\xED\xBF\xC9\xD0\xAD\xD2\xE9";  // 许可协议
inline constexpr const char k_font_face[] = "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA";  // 微软雅黑
inline constexpr const char k_full_exclamation[] = "\xA3\xA1";                   // ！
inline constexpr const char k_close_question_head[] =
    "\xB5\xB1\xC7\xB0\xCE\xB4\xCD\xEA\xB3\xC9\xB0\xB2\xD7\xB0\x20";  // 当前未完成安装
inline constexpr const char k_close_question_tail[] =
    "\xA3\xAC\xCA\xC7\xB7\xF1\xCD\xCB\xB3\xF6\xB0\xB2\xD7\xB0\xA3\xBF";  // ，是否退出安装？
// Caption prefixes of the hidden windows that publish callback addresses.
inline constexpr const char k_host_callback_prefix[] =
    "\xB1\xB8\xD3\xC3\xB5\xC4\xB4\xAB\xB5\xDD\xCF\xFB\xCF\xA2I_";  // 备用的传递消息I_
inline constexpr const char k_uninstall_callback_prefix[] =
    "\xB1\xB8\xD3\xC3\xB5\xC4\xB4\xAB\xB5\xDD\xCF\xFB\xCF\xA2x_";  // 备用的传递消息x_
// Folder under the temporary folder that holds the uninstaller's work directories.
inline constexpr const char k_uninstall_work_folder[] = "Uninstall\\";

// ---- the unpacking window
inline constexpr const char k_unpack_form[] = "upacking";
inline constexpr const char k_unpack_timer[] =
    "\xCA\xB1\xD6\xD3\x31\x5F\x75\x70\x61\x63\x6B\x69\x6E\x67";  // 时钟1_upacking
inline constexpr const char k_unpack_picture[] = "\xCD\xBC\xC6\xAC\xBF\xF2\x31";  // 图片框1
inline constexpr const char k_unpack_label_text[] = "\xB1\xEA\xC7\xA9\x32";       // 标签2
inline constexpr const char k_unpack_label_percent[] = "\xB1\xEA\xC7\xA9\x31";    // 标签1

}  // namespace jev::ui
