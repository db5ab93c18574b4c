// The published callbacks and what they do to the form and the state.
#include "ui/plugin_callbacks.h"

#include "common/split_text.h"
#include "ui/plugin_texts.h"
#include "ui/ui_names.h"

namespace jev::ui {
namespace {

// Lets plug-ins call into the program through two plain functions whose addresses are handed out
// as integers. Each call carries a message number and one integer, which is read as a number or as
// the address of a text, depending on the message. The exported functions find their objects
// through this one shared pointer, so it must be set before a call can have any effect, and the
// object must live until it is replaced or cleared. Install messages change the form, the file
// lists or start an extraction; uninstall messages work on the state alone.
CallbackTarget* g_target = nullptr;  // see set_callback_target

constexpr char k_test_argument[] = "test";

// Zero gives an empty text; any other value must be the address of a zero-terminated string. The
// bytes are copied, so the caller may free its buffer once the callback returns.
std::string text_at(std::intptr_t address) {
  if (address == 0) return {};
  return std::string(reinterpret_cast<const char*>(address));
}

void append_to_list(std::string& list, const std::string& text) {
  list = list.empty() ? text : list + std::string(k_list_separator) + text;
}

// The page controls are laid out from the container's origin, which the form keeps where it
// was designed while the container itself is moved out of sight.
int container_origin_left(Form& form) {
  // With the designed places this is 434 - 439 = -5. The button must exist in the form, as the
  // result of `find` is used unchecked.
  return form.find(k_install_button_2)->screen.x - form.place(k_install_button_2).x;
}

void show_custom_page(CallbackTarget& target, std::intptr_t layout) {
  if (layout <= 0) return;
  // Comes before the changes below because it shows and hides whole groups of controls and would
  // override them.
  target.main.show_page(2);
  Form& form = target.main.form();
  const int origin = container_origin_left(form);
  if (layout == 1) {
    // 490 is meant on the form, while `set_left` takes a place within the container: 490 - (-5) =
    // 495.
    form.set_left(k_install_button_2, 490 - origin);
    form.set_visible(k_install_button_2, true);
    form.set_visible(k_back_button, false);
    return;
  }
  // Every layout above 1 ends here: the large install button takes the place of the page's own
  // two.
  form.set_visible(k_install_button_2, false);
  form.set_visible(k_back_button, false);
  form.set_visible(k_install_button, true);
  Rect place = form.place(k_install_button);
  // With an origin of -5 the two terms cancel out: 191 + 5 - 5 = 191. The next line lifts the
  // button from 32 to -28 in the container, which is 254 on the form.
  place.x = place.x - origin - 5;
  place.y -= 60;
  form.set_place(k_install_button, place);
}

// The page switch announces itself (1001) to every plug-in, which may answer with another
// 1002: that one does nothing, instead of switching again until the stack runs out.
void show_layout_once(CallbackTarget& target, std::intptr_t layout) {
  if (target.page_layout_running) return;
  // Clears the flag on every way out, exceptions included. The exported callback swallows those,
  // so a flag left set would make each later layout request do nothing.
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
    // A copy would clear the flag when it is destroyed, while the switch is still running.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  } running(target.page_layout_running);
  show_custom_page(target, layout);
}

// The request holds names, folders and a password, in that order; missing parts count as empty and
// further ones are ignored.
void extract_members(CallbackTarget& target, const std::string& request) {
  const auto parts = common::split_text(request, k_member_request_mark);
  const auto& args = target.state.launch_args;
  // Applies just when "test" is the sole launch argument; with a second one the extraction goes
  // ahead.
  if (args.size() == 1 && args[0] == k_test_argument) return;
  if (!target.extract_member) return;
  const std::string part_names = parts.size() > 0 ? parts[0] : std::string();
  const std::string part_folders = parts.size() > 1 ? parts[1] : std::string();
  const std::string password = parts.size() > 2 ? parts[2] : std::string();
  const auto names = common::split_text(part_names, k_list_separator);
  const auto folders = common::split_text(part_folders, k_list_separator);
  // Names and folders pair up by position and the shorter list sets the end: three names with two
  // folders give two extractions.
  for (std::size_t k = 0; k < folders.size() && k < names.size(); ++k) {
    target.extract_member(names[k], folders[k], password);
  }
}

}  // namespace

// The answer is 0 for handled and unknown messages alike, so a plug-in learns nothing from it.
std::intptr_t handle_host_message(CallbackTarget& target, std::intptr_t message,
                                  std::intptr_t param) {
  switch (message) {
    case k_callback_install_path:
      target.main.form().set_caption(k_path_edit, text_at(param));
      break;
    case k_callback_page_layout:
      show_layout_once(target, param);
      break;
    case k_callback_extract_members:
      extract_members(target, text_at(param));
      break;
    case k_callback_exclude:
      append_to_list(target.state.excluded_files, text_at(param));
      break;
    case k_callback_include:
      append_to_list(target.state.included_files, text_at(param));
      break;
    default:
      break;
  }
  return 0;
}

std::intptr_t handle_uninstall_message(config::State& state, std::intptr_t message,
                                       std::intptr_t param) {
  if (message == k_callback_reserved_block) {
    // Points into the state's own block: the state keeps ownership, and the address is good no
    // longer than that block.
    return reinterpret_cast<std::intptr_t>(state.plugin_block.data());
  }
  if (message == k_callback_keep_files) {
    // Replaces the previous list, unlike the exclude and include messages, which add to theirs.
    state.keep_list = common::split_text(text_at(param), k_list_separator);
  }
  return 0;
}

// Null is allowed and detaches the callbacks, which then answer 0 without doing anything.
void set_callback_target(CallbackTarget* target) {
  g_target = target;
}

CallbackTarget* callback_target() {
  return g_target;
}

std::uintptr_t host_callback_address() {
  return reinterpret_cast<std::uintptr_t>(&jev_host_callback);
}

std::uintptr_t uninstall_callback_address() {
  return reinterpret_cast<std::uintptr_t>(&jev_uninstall_callback);
}

}  // namespace jev::ui

// No exception may leave through a plug-in's stack frames.
std::intptr_t JEV_PLUGIN_CALL jev_host_callback(std::intptr_t message, std::intptr_t param,
                                                std::intptr_t /*reserved*/) {
  jev::ui::CallbackTarget* target = jev::ui::callback_target();
  if (target == nullptr) return 0;
  try {
    return jev::ui::handle_host_message(*target, message, param);
  } catch (...) {
    // A failure looks the same to the plug-in as a normal answer, and changes made before the
    // exception stay.
    return 0;
  }
}

std::intptr_t JEV_PLUGIN_CALL jev_uninstall_callback(std::intptr_t message, std::intptr_t param,
                                                     std::intptr_t /*reserved*/) {
  jev::ui::CallbackTarget* target = jev::ui::callback_target();
  if (target == nullptr) return 0;
  try {
    return jev::ui::handle_uninstall_message(target->state, message, param);
  } catch (...) {
    return 0;
  }
}
