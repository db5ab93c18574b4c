// Recorded and scripted user interaction of the fake backend.
#include "platform/fake/fake_interaction.h"

namespace jev::platform::fake {
namespace {

// The first button of each MB_* button set (the low four bits of the style).
int first_button(std::uint32_t style) {
  switch (style & 0xF) {
    case 2:  // abort, retry, ignore
      return k_id_abort;
    case 3:  // yes, no, cancel
    case 4:  // yes, no
      return k_id_yes;
    case 5:  // retry, cancel
      return k_id_retry;
    default:  // ok; ok, cancel
      return k_id_ok;
  }
}

}  // namespace

int FakeInteraction::message_box(const std::string& text, const std::string& caption,
                                 std::uint32_t style) {
  message_boxes.push_back({text, caption, style});
  if (message_box_answers.empty()) return first_button(style);
  int answer = message_box_answers.front();
  message_box_answers.pop_front();
  return answer;
}

std::optional<std::string> FakeInteraction::input_box(const std::string& prompt,
                                                      const std::string& title, bool masked) {
  input_boxes.push_back({prompt, title, masked});
  if (input_box_answers.empty()) return std::nullopt;
  auto answer = input_box_answers.front();
  input_box_answers.pop_front();
  return answer;
}

}  // namespace jev::platform::fake
