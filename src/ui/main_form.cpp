// The main form's own behaviour: page switch by name prefix, initial layout, licence view,
// the progress display of 时钟1, close and minimise, pointer shapes, window dragging, and the
// ways the program ends itself.
#include "ui/main_form.h"

#include "config/startup.h"
#include "ui/ui_names.h"

namespace jev::ui {
namespace {

constexpr std::uint32_t k_mb_yes_no = 0x4;
constexpr std::uint32_t k_mb_icon_exclamation = 0x30;
constexpr int k_id_yes = 6;
constexpr std::uint32_t k_skin_tint = 0x64808080;  // alpha 100 over grey
// The question on the finish page, when nothing is left undone.
constexpr const char k_done_question_head[] =
    "\xD2\xD1\xCD\xEA\xB3\xC9\xB0\xB2\xD7\xB0 ";  // 已完成安装
constexpr const char k_done_question_tail[] =
    "\xA3\xAC\xCA\xC7\xB7\xF1\xCD\xCB\xB3\xF6\xA3\xBF";  // ，是否退出？

// Places that let the texts be read. The licence text ends above its close button (a real
// child window would cover it), the status label has room for a failure text of three lines
// and keeps one line just above the bar, and the page-2 notice stands in the free space below
// the shortcut boxes instead of under the path box.
constexpr Rect k_licence_edit_place{0, 0, 552, 326};
constexpr Rect k_status_label_place{31, 0, 537, 52};
constexpr Rect k_notice_label_place{26, 112, 400, 40};

}  // namespace

MainForm::MainForm(config::State& state, platform::Platform& platform,
                   platform::WindowSystem& windows)
    : state_(state),
      platform_(platform),
      windows_(windows),
      form_(k_form_name, k_main_form_place),
      taskbar_(windows, state) {
  build_main_form(form_);
  wire_events();
}

// The window gets the same rectangle the form was built with, because the form uses its own size
// to resolve the skin frame.
bool MainForm::create() {
  platform::WindowSpec spec;
  spec.title = form_.title();
  spec.place = k_main_form_place;
  return form_.attach(windows_, spec);
}

void MainForm::set_window_visible(bool visible) {
  if (auto* window = form_.window()) window->set_visible(visible);
}

void MainForm::publish_callback(const std::string& prefix, std::uintptr_t address) {
  // The address is written in decimal: prefix "cb:" and address 0x1F give the caption "cb:31".
  // Without a window nothing is published.
  if (auto* window = form_.window()) window->add_message_window(prefix + std::to_string(address));
}

void MainForm::start_taskbar_progress() {
  auto* window = form_.window();
  // Without a window the taskbar progress is started with handle 0.
  taskbar_.start(window != nullptr ? window->handle() : 0);
}

void MainForm::wire_events() {
  using E = ControlEvent;
  form_.on_timer(k_timer_progress, [this] { on_progress_tick(); });
  form_.on_close([this] { on_close_request(); });
  form_.on_placement([this](int show_state) { on_placement_changed(show_state); });
  form_.on(k_close_button, E::click, [this] { on_close_request(); });
  form_.on(k_minimise_button, E::click, [this] {
    if (auto* window = form_.window()) window->minimise();
  });
  form_.on(k_uninstall_done_button, E::click, [this] { end_uninstall_wizard(); });
  form_.on(k_custom_button, E::click, [this] { navigate(1, 2); });
  form_.on(k_back_button, E::click, [this] { navigate(-1, 1); });
  form_.on(k_licence_link, E::press, [this] { open_licence(); });
  form_.on(k_licence_close_button, E::click, [this] { close_licence(); });
  auto pointer = [this](platform::Pointer shape) {
    return [this, shape] {
      if (auto* window = form_.window()) window->set_pointer(shape);
    };
  };
  form_.on(k_path_edit, E::enter, pointer(platform::Pointer::ibeam));
  form_.on(k_path_edit, E::leave, pointer(platform::Pointer::arrow));
  form_.on(k_licence_link, E::enter, pointer(platform::Pointer::arrow));
  auto drag = [this] {
    if (auto* window = form_.window()) window->begin_drag();
  };
  form_.on(k_install_picture, E::press, drag);
  form_.on(k_info_label, E::press, drag);
  // Enter with no button focused: the page's own button (the licence view's close button while
  // it is open, the install button on pages 1 and 2, the finish button on page 4).
  form_.set_default_buttons({k_licence_close_button, k_install_button, k_install_button_2,
                             k_finish_button, k_uninstall_done_button});
  form_.on_escape([this] {
    if (form_.visible(k_licence_close_button)) return close_licence();
    on_close_request();
  });
}

std::vector<int> MainForm::broadcast(const std::string& message_text) {
  // With no broadcaster set, callers get an empty list of replies.
  if (!broadcaster_) return {};
  return broadcaster_(message_text);
}

void MainForm::apply_initial_layout() {
  form_.set_colour(k_skin_frame, k_skin_tint);
  show_page(1);
  form_.set_place(k_decor_frame, Rect{-10, 13, 700, 182});
  Rect button = form_.place(k_licence_close_button);
  form_.set_place(k_licence_close_button, Rect{260, 400, button.width, button.height});
  form_.set_multiline(k_licence_edit, true);
  form_.set_place(k_status_label, k_status_label_place);
  form_.set_text_bottom(k_status_label, true);
  form_.set_place(k_notice_label, k_notice_label_place);
  set_group_visible(k_prefix_licence, false);
  set_group_visible(k_prefix_page3_, false);
  set_group_visible(k_prefix_page4_, false);
}

// Reaches only the kinds in k_group_kinds, so timers, tabs and frames keep their state. The skin
// is redrawn once, after the whole group has been switched.
void MainForm::set_group_visible(const std::string& prefix, bool visible) {
  for (ControlKind kind : k_group_kinds) {
    for (const auto& name : form_.names_with_prefix(prefix, kind)) {
      form_.set_visible(name, visible);
    }
  }
  refresh_skin();
}

// Each case hides only the pages it expects to come from: page 4 hides page 3 alone, and pages 1
// and 2 do not hide 3 or 4. Callers therefore have to follow the wizard's order.
void MainForm::show_page(int page) {
  switch (page) {
    case 1:
      set_group_visible(k_prefix_page1, true);
      set_group_visible(k_prefix_page2, false);
      form_.set_visible(k_notice_label, false);
      break;
    case 2:
      set_group_visible(k_prefix_page1, false);
      set_group_visible(k_prefix_page2, true);
      // The notice depends on a setting, so it is switched on separately; ml_settings must hold at
      // least three entries here.
      if (state_.ml_settings[2] == k_full_exclamation) form_.set_visible(k_notice_label, true);
      break;
    case 3:
      set_group_visible(k_prefix_page2, false);
      set_group_visible(k_prefix_page1, false);
      set_group_visible(k_prefix_page3, true);
      break;
    case 4:
      set_group_visible(k_prefix_page3, false);
      set_group_visible(k_prefix_page4, true);
      break;
    default:
      break;
  }
  // Sent after the switch, so receivers find the new page in place. The message carries the fixed
  // container value, not the page number.
  broadcast(page_shown_message(k_page_container_value));
}

void MainForm::navigate(int direction, int page) {
  // Asked before anything changes, so a veto leaves the current page untouched.
  if (!any_veto(broadcast(navigate_message(k_page_container_value, direction)))) {
    show_page(page);
  }
}

void MainForm::refresh_skin() {
  form_.redraw_control(k_skin_frame);
}

bool MainForm::is_minimised() {
  auto* window = form_.window();
  return window != nullptr && window->is_minimised();
}

void MainForm::show_status(const std::string& text) {
  // Pending messages may run other handlers, a close request among them, so the minimised state is
  // read only afterwards. Callers must expect the form and the state to have changed on return.
  platform_.pump.pump_pending();
  if (!is_minimised()) form_.set_caption(k_status_label, text);
}

void MainForm::open_licence() {
  licence_focus_ = form_.focused();
  licence_hid_.clear();
  for (ControlKind kind : k_group_kinds) {
    for (const auto& name : form_.names_with_prefix(k_prefix_page1_, kind)) {
      if (form_.visible(name)) licence_hid_.push_back(name);
    }
  }
  set_group_visible(k_prefix_page1_, false);
  set_group_visible(k_prefix_licence, true);
  form_.set_place(k_licence_edit, k_licence_edit_place);
  form_.set_place(k_licence_group, Rect{16, 64, 552, 368});
}

void MainForm::close_licence() {
  for (const auto& name : licence_hid_) form_.set_visible(name, true);
  licence_hid_.clear();
  set_group_visible(k_prefix_licence, false);
  // Back where the keyboard left off (the link, when it opened the view).
  form_.set_focus(licence_focus_);
  licence_focus_.clear();
}

void MainForm::on_progress_tick() {
  // Does nothing before there is a status text, nor at 100, so the final value of the bar is not
  // set from here.
  if (state_.install_status_text.empty() || state_.install_progress == 100) return;
  form_.set_value(k_progress_bar, state_.install_progress);
  // The text is passed by reference and read after the pump, so a change made by a message handled
  // there is already shown.
  show_status(state_.install_status_text);
  refresh_skin();
}

void MainForm::on_close_request() {
  if (state_.run_mode == config::k_mode_uninstall) return end_uninstall_wizard();
  // The question's own message loop, like the pump of a running extraction, can deliver another
  // close request: one question at a time, and none once a stop is on its way.
  if (close_question_open_ || state_.stop_requested) return;
  windows_.beep();
  const std::string question = install_complete_
                                   ? std::string(k_done_question_head) + state_.product_name +
                                         state_.product_version + k_done_question_tail
                                   : std::string(k_close_question_head) + state_.product_name +
                                         state_.product_version + k_close_question_tail;
  close_question_open_ = true;
  const int answer = platform_.interaction.message_box(question, form_.title(),
                                                       k_mb_yes_no | k_mb_icon_exclamation);
  close_question_open_ = false;
  if (answer != k_id_yes) {
    broadcast(close_answer_message(0));
    return;
  }
  if (any_veto(broadcast(close_answer_message(1)))) return;
  if (state_.extracting) {
    // Ending here would leave the file being written cut in half: the extraction stops at its
    // next report, and the install ends the program once its temporary files are gone.
    state_.stop_requested = true;
    return;
  }
  end_program(install_complete_ ? 0 : cancel_exit_code_);
}

void MainForm::end_uninstall_wizard() {
  // A registered handler replaces the default exit and may return, in which case the wizard stays
  // open.
  if (uninstall_close_) return uninstall_close_();
  exit_uninstaller();
}

void MainForm::end_program(int exit_code) {
  // Must come before terminate_process(), which skips exit routines, so no destructor would clean
  // up later.
  config::cleanup_temp_files(state_, package::io_of(platform_), true);
  terminate_process(platform_.system, exit_code);
}

void MainForm::on_placement_changed(int show_state) {
  refresh_skin();
  broadcast(placement_message(show_state));
}

}  // namespace jev::ui
