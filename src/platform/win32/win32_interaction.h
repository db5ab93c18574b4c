// Message boxes and the text input box on Windows. The input box is a dialog built in memory
// (no resource script): a prompt, one edit field (masked on request), OK and Cancel.
#pragma once

#include "platform/platform.h"

namespace jev::platform::win32 {

class Win32Interaction : public Interaction {
 public:
  // Owned by the thread's active window, when there is one.
  int message_box(const std::string& text, const std::string& caption,
                  std::uint32_t style) override;
  std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                       bool masked) override;
};

}  // namespace jev::platform::win32
