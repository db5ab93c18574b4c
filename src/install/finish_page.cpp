// show_finish_page, add_finish_option_box and the finish button.
#include "install/finish_page.h"

#include "common/gbk_text.h"
#include "common/text_rules.h"
#include "install/install_texts.h"
#include "install/run_programs.h"
#include "ui/ui_names.h"

namespace jev::install {

namespace {

// Builds the page shown after an install and carries out its finish button. show_finish_page
// writes the completion text and makes one check box per finish option; ticked_finish_commands
// later turns the ticked boxes into command lines, which on_finish_clicked starts before it ends
// the process. Boxes and options are paired by position: state.finish_option_boxes[i] names the
// box of state.finish_options[i], so the two lists must keep the same order.
constexpr int k_option_left = 40;
constexpr int k_option_step = 26;
constexpr int k_option_base_default = 308;
constexpr int k_option_base_offset = 176;

}  // namespace

std::string finish_option_box_name(int index) {
  return std::string(ui::k_option_template) + "_" + std::to_string(index);
}

void add_finish_option_box(InstallContext& context, const config::FinishOption& option, int index) {
  ui::Form& form = context.form();
  const std::string name = finish_option_box_name(index);
  if (!form.clone(ui::k_option_template, name, ui::k_skin_frame)) return;
  const int top_setting = context.state.finish_options_top;
  // A setting of 0 means not configured and gives base 308, while a setting of 100 gives 276. Rows
  // are 26 apart, so with the default base option 1 sits at 308 and option 3 at 2 * 26 + 308 =
  // 360.
  const int base = top_setting != 0 ? top_setting + k_option_base_offset : k_option_base_default;
  ui::Rect place = form.place(name);
  place.x = k_option_left;
  place.y = (index - 1) * k_option_step + base;
  form.set_place(name, place);
  form.set_caption(name, option.caption);
  // Both 0 and 1 tick the box; another value, such as 2, leaves it unticked.
  form.set_checked(name, option.ticked == 0 || option.ticked == 1);
  form.set_visible(name, option.visible);
}

void show_finish_page(InstallContext& context) {
  config::State& state = context.state;
  ui::Form& form = context.form();
  if (form.window()) form.window()->activate();
  // From here nothing is left undone: however the page is closed, the program ends with 0.
  context.main.set_install_complete();
  context.main.show_page(4);
  const std::string& custom = state.info_texts[0];
  form.set_visible(ui::k_info_label, true);
  form.set_caption(ui::k_info_label, !custom.empty()
                                         ? custom
                                         : std::string(k_text_install_done) + state.product_name +
                                               " " + state.product_version);
  form.set_visible(ui::k_option_template, false);
  state.finish_option_boxes.clear();
  for (std::size_t i = 0; i < state.finish_options.size(); ++i) {
    state.finish_option_boxes.push_back(finish_option_box_name(static_cast<int>(i + 1)));
    add_finish_option_box(context, state.finish_options[i], static_cast<int>(i + 1));
  }
}

std::vector<std::string> ticked_finish_commands(InstallContext& context) {
  config::State& state = context.state;
  std::vector<std::string> commands;
  for (std::size_t i = 0; i < state.finish_option_boxes.size(); ++i) {
    if (i >= state.finish_options.size() || !context.form().checked(state.finish_option_boxes[i])) {
      continue;
    }
    config::FinishOption& option = state.finish_options[i];
    // The configuration writes a double quote as two asterisks. They are replaced before the
    // install path goes in, so asterisks can only come from the option itself. The result is kept
    // in the option, but the path is filled into the copy: **%InstallPath%\a.exe** is started as
    // "D:\App\a.exe" in quotes.
    option.command = common::replace_all(option.command, "**", "\"");
    std::string text = common::replace_all(option.command, k_var_install_path, state.install_path);
    apply_os_filter(text, context.platform.system.is_64bit_windows());
    if (common::contains_switch(text, "%ET%")) {
      text = prepare_multiline_command(state, context.platform, text);
    }
    commands.push_back(text);
  }
  return commands;
}

void on_finish_clicked(InstallContext& context) {
  for (const std::string& command : ticked_finish_commands(context)) {
    if (!command.empty()) run_command_line(context.platform, command, false, false, true);
  }
  ui::terminate_process(context.platform.system, 0);
}

}  // namespace jev::install
