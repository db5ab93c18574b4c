// Program: the plug-in host wired into the form and the start-up, and the program as the
// target of the published callbacks.
#include "app/program.h"

#include "install/extraction.h"

namespace jev::app {

void Program::connect_plugins() {
  main_.set_broadcaster(
      [this](const std::string& message_text) { return plugins_.broadcast_message(message_text); });
  load_plugins = [this] { plugins_.load_plugins(); };
  // A background install, or one without a finish page, ends the program before the install
  // set-up reaches its end: the plug-ins load then.
  context_.before_ending_after_install = [this] { load_plugins_once(); };
  uninstall_context_.broadcast = [this](const std::string& message_text) {
    return ui::any_veto(plugins_.broadcast_message(message_text));
  };
  callbacks_.extract_member = [this](const std::string& name, const std::string& folder,
                                     const std::string& password) {
    extract_payload_member(name, folder, password);
  };
  ui::set_callback_target(&callbacks_);
}

void Program::load_plugins_once() {
  if (plugins_loaded_) return;
  plugins_loaded_ = true;
  if (load_plugins) load_plugins();
}

Program::~Program() {
  if (ui::callback_target() == &callbacks_) ui::set_callback_target(nullptr);
}

void Program::extract_payload_member(const std::string& name, const std::string& folder,
                                     const std::string& password) {
  install::ExtractRequest request{state_.payload_path, folder, true, password, name, "", {}};
  install::extract_archive(context_.library, platform_.files, request, {});
}

}  // namespace jev::app
