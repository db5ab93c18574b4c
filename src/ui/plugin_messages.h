// The messages the wizard announces to plug-ins (page shown, navigation, close question,
// window placement) in their text form, and the hook through which they are sent. The plug-in
// host installs the hook; without one nothing is sent and nothing is refused.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace jev::ui {

// Sends a message text to every loaded plug-in; one answer per plug-in (-1: no handler).
using Broadcaster = std::function<std::vector<int>(const std::string& message_text)>;

// True when some plug-in answered 1 (refused what was about to happen).
bool any_veto(const std::vector<int>& answers);

// Message 1001: a page was shown; `container_value` is the page container's fixed value.
std::string page_shown_message(int container_value);
// Message 1002: the user asks to go forward (direction 1) or back (-1).
std::string navigate_message(int container_value, int direction);
// Message 1003: the close question was answered Yes (1) or No (0).
std::string close_answer_message(int answer);
// Message 1004: the main window was moved, resized, minimised or restored.
std::string placement_message(int show_state);
// Message 2000 of the uninstaller: stage 1 before anything is removed (an answer 1 refuses the
// uninstall), stage 2 after everything.
std::string uninstall_message(int stage);

}  // namespace jev::ui
