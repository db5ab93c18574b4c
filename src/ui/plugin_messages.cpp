// The text forms of the wizard's plug-in messages: lines of "label，type，value" (full-width
// commas) separated by CR LF, or by "……" in the short form with empty labels.
#include "ui/plugin_messages.h"

#include <algorithm>

namespace jev::ui {
namespace {

constexpr const char k_comma[] = "\xA3\xAC";                         // ，
constexpr const char k_integer[] = "\xD5\xFB\xCA\xFD\xD0\xCD";       // 整数型
constexpr const char k_short_break[] = "\xA1\xAD\xA1\xAD";           // ……
constexpr const char k_label_message[] = "\xCF\xFB\xCF\xA2";         // 消息
constexpr const char k_label_param1[] = "\xB2\xCE\xCA\xFD\xD2\xBB";  // 参数一
constexpr const char k_label_param2[] = "\xB2\xCE\xCA\xFD\xB6\xFE";  // 参数二

// One line "label，整数型，value".
std::string integer_line(const char* label, int value) {
  return std::string(label) + k_comma + k_integer + k_comma + std::to_string(value);
}

}  // namespace

bool any_veto(const std::vector<int>& answers) {
  return std::find(answers.begin(), answers.end(), 1) != answers.end();
}

std::string page_shown_message(int container_value) {
  return integer_line("", 1001) + "\r\n" + integer_line("", container_value) + "\r\n";
}

std::string navigate_message(int container_value, int direction) {
  return integer_line(k_label_message, 1002) + "\r\n" +
         integer_line(k_label_param1, container_value) + "\r\n" +
         integer_line(k_label_param2, direction) + "\r\n";
}

std::string close_answer_message(int answer) {
  return integer_line("", 1003) + k_short_break + integer_line("", answer);
}

std::string placement_message(int show_state) {
  return integer_line("", 1004) + k_short_break + integer_line("", show_state);
}

std::string uninstall_message(int stage) {
  return integer_line(k_label_message, 2000) + "\r\n" + integer_line(k_label_param1, stage) +
         "\r\n";
}

}  // namespace jev::ui
