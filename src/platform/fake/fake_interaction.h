// Message boxes and input boxes of the fake backend: recorded, and answered from queues that
// a test fills. An empty queue answers a message box with its first button and cancels an
// input box.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace jev::platform::fake {

// Message box answers and styles with the system's numbers.
inline constexpr int k_id_ok = 1;
inline constexpr int k_id_cancel = 2;
inline constexpr int k_id_abort = 3;
inline constexpr int k_id_retry = 4;
inline constexpr int k_id_yes = 6;
inline constexpr int k_id_no = 7;

struct MessageBoxCall {
  std::string text;
  std::string caption;
  std::uint32_t style = 0;
};

struct InputBoxCall {
  std::string prompt;
  std::string title;
  bool masked = false;
};

class FakeInteraction : public Interaction {
 public:
  int message_box(const std::string& text, const std::string& caption,
                  std::uint32_t style) override;
  std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                       bool masked) override;

  std::vector<MessageBoxCall> message_boxes;
  std::deque<int> message_box_answers;
  std::vector<InputBoxCall> input_boxes;
  std::deque<std::optional<std::string>> input_box_answers;  // nullopt: cancelled
};

}  // namespace jev::platform::fake
