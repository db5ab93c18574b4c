// Markers, field tags, type names and file names of the plug-in files and descriptors, as the
// package spells them (GBK bytes; the readable text follows each constant).
#pragma once

#include <string_view>

namespace jev::ui {

// ---- the folder the DLLs are written to (the two plug-in files are named in config_texts.h)
inline constexpr std::string_view k_plugin_folder_name = "jev_dll";

// ---- store and settings
inline constexpr std::string_view k_plugin_segment_mark =
    "\xC4\xBE\xD3\xE3"
    "DLL\xB7\xD6\xB8\xEE\xB1\xEA\xBC\xC7";  // 木鱼DLL分割标记
inline constexpr std::string_view k_plain_store_start = "DLLname";
inline constexpr std::string_view k_tag_name = "DLLname";
inline constexpr std::string_view k_tag_name_end = "DLLname_end";
inline constexpr std::string_view k_tag_param = "DLLparam";
inline constexpr std::string_view k_tag_param_end = "DLLparam_end";
inline constexpr std::string_view k_tag_mode = "DLLmd";
inline constexpr std::string_view k_tag_mode_end = "DLLmd_end";

// ---- descriptors and message texts
inline constexpr std::string_view k_descriptor_record_mark =
    "\r\nDLL\xB1\xEA\xBC\xC7$";  // \r\nDLL标记$
inline constexpr std::string_view k_descriptor_field_mark = "$\xB2\xCE\xCA\xFD\xA3\xAC";  // $参数，
inline constexpr std::string_view k_fullwidth_comma = "\xA3\xAC";                         // ，
inline constexpr std::string_view k_short_line_break = "\xA1\xAD\xA1\xAD";                // ……
inline constexpr std::string_view k_type_integer = "\xD5\xFB\xCA\xFD\xD0\xCD";  // 整数型
inline constexpr std::string_view k_type_text = "\xCE\xC4\xB1\xBE\xD0\xCD";     // 文本型
inline constexpr std::string_view k_type_bytes = "\xD7\xD6\xBD\xDA\xBC\xAF";    // 字节集

// ---- exports
inline constexpr std::string_view k_message_export = "lanfeng_msg";

// ---- separators inside callback texts
inline constexpr std::string_view k_member_request_mark = "$-";
inline constexpr std::string_view k_list_separator = ",";

}  // namespace jev::ui
