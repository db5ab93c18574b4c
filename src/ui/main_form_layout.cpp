// The controls of the main form as the form designer laid them out: name, kind, parent,
// design place (x, y, width x height, relative to the parent) and style, in form order.
#include "ui/main_form.h"
#include "ui/ui_names.h"

namespace jev::ui {
namespace {

// Turns fixed tables into the controls of the main form. `build_main_form` first adds a control
// for each row of `k_rows`, then goes back over them by name to set captions, hide a few, mark the
// licence label as a link and give the progress timer its period. It touches just the `Form` it is
// given and reads no configuration. The MainForm constructor calls it before it wires the events,
// and the window is attached later, in `create`.
struct ControlRow {
  const char* name;
  ControlKind kind;
  const char* parent;
  // Counted from the parent's corner: the install button at (191, 32) in a container at (-5, 282)
  // stands at (186, 314) on the form.
  Rect place;
  const char* style;
};

using K = ControlKind;

// A parent's row stands before the rows of its children; keep it so when adding controls. Some
// places here are just a start: `apply_initial_layout` moves the decor frame, the status label and
// the notice label, and `open_licence` places the licence group and its edit box. The licence
// close button keeps its 78 x 28 size from here but gets a new position. Row order does not decide
// Tab order: the back button comes first here, yet Tab reaches `k_install_button_2` before it, as
// 439 lies left of 524.
constexpr ControlRow k_rows[] = {
    {k_close_button, K::picture_button, "", {564, 0, 25, 18}, ""},
    {k_minimise_button, K::picture_button, "", {539, 0, 25, 18}, ""},
    {k_timer_uninstall, K::timer, "", {}, ""},
    {k_licence_close_button, K::button, "", {29, 150, 78, 28}, ""},
    {k_page_container, K::tab, "", {-5, 282, 596, 195}, ""},
    {k_notice_label, K::label, k_page_container, {24, 38, 560, 42}, ""},
    {k_disk_space_label, K::label, k_page_container, {118, 20, 373, 22}, ""},
    {k_install_button, K::button, k_page_container, {191, 32, 220, 67}, ""},
    {k_finish_button, K::button, k_page_container, {219, 90, 172, 56}, ""},
    {k_option_template, K::check_box, k_page_container, {40, 37, 296, 24}, ""},
    {k_uninstall_done_button, K::button, k_page_container, {472, 108, 88, 32}, ""},
    {k_progress_bar, K::progress_bar, k_page_container, {31, 68, 537, 14}, ""},
    {k_status_label, K::label, k_page_container, {31, 28, 537, 24}, ""},
    {k_back_button, K::button, k_page_container, {524, 122, 50, 25}, ""},
    {k_install_button_2, K::button, k_page_container, {439, 122, 79, 25}, k_style_blue_hot},
    {k_path_label, K::label, k_page_container, {20, 20, 89, 22}, ""},
    {k_browse_button, K::button, k_page_container, {495, 48, 78, 28}, ""},
    {k_quick_launch_box,
     K::check_box,
     k_page_container,
     {358, 83, 120, 26},
     k_style_translucent_check},
    {k_start_menu_box,
     K::check_box,
     k_page_container,
     {188, 83, 120, 26},
     k_style_translucent_check},
    {k_desktop_box, K::check_box, k_page_container, {26, 83, 120, 26}, k_style_translucent_check},
    {k_path_edit, K::edit, k_page_container, {24, 46, 470, 32}, ""},
    {k_custom_button,
     K::super_button,
     k_page_container,
     {479, 122, 107, 31},
     k_style_desktop_super},
    {k_licence_link, K::label, k_page_container, {129, 131, 104, 24}, ""},
    {k_licence_box, K::check_box, k_page_container, {25, 128, 208, 24}, k_style_translucent_check},
    {k_decor_frame, K::group, k_page_container, {16, 41, 41, 31}, k_style_outline},
    {k_info_label, K::label, "", {117, 195, 382, 61}, ""},
    {k_install_picture, K::picture, "", {184, 96, 87, 72}, ""},
    {k_timer_progress, K::timer, "", {}, ""},
    {k_licence_group, K::group_box, "", {18, 44, 102, 68}, ""},
    {k_licence_edit, K::edit, k_licence_group, {33, 32, 144, 96}, ""},
    {k_skin_frame, K::frame, "", {352, 64, 161, 80}, k_style_shadow_window},
};

// Captions the form designer gave the controls; the configuration replaces most of them.
struct CaptionRow {
  // Must equal a name in `k_rows`, since the caption is set on a control that was added before.
  const char* name;
  const char* caption;
};

// The texts are spelled as bytes, two for each Chinese character, so the encoding of the source
// file cannot change them. A hex escape swallows every hex digit that follows it, so a plain digit
// or a letter from a to f right after one needs a split literal.
constexpr CaptionRow k_captions[] = {
    {k_close_button, "\xA1\xC1"},     // ×
    {k_minimise_button, "\xA3\xAD"},  // －
    {k_licence_group, k_licence_caption},
    {k_licence_close_button, "\xB9\xD8\xB1\xD5"},                          // 关闭
    {k_install_button, "\xC1\xA2\xBC\xB4\xB0\xB2\xD7\xB0"},                // 立即安装
    {k_install_button_2, "\xC1\xA2\xBC\xB4\xB0\xB2\xD7\xB0"},              // 立即安装
    {k_finish_button, "\xCD\xEA\xB3\xC9\xB0\xB2\xD7\xB0"},                 // 完成安装
    {k_uninstall_done_button, "\xCD\xEA\xB3\xC9"},                         // 完成
    {k_back_button, "\xB7\xB5\xBB\xD8"},                                   // 返回
    {k_browse_button, "\xE4\xAF\xC0\xC0"},                                 // 浏览
    {k_path_label, "\xB0\xB2\xD7\xB0\xCE\xBB\xD6\xC3\xA3\xBA"},            // 安装位置：
    {k_custom_button, "\xD7\xD4\xB6\xA8\xD2\xE5\xB0\xB2\xD7\xB0"},         // 自定义安装
    {k_licence_link, "\xA1\xB6\xD0\xED\xBF\xC9\xD0\xAD\xD2\xE9\xA1\xB7"},  // 《许可协议》
    {k_licence_box, "\xCE\xD2\xD2\xD1\xD4\xC4\xB6\xC1\xB2\xA2\xCD\xAC\xD2\xE2"},  // 我已阅读并同意
    {k_desktop_box, "\xD7\xC0\xC3\xE6\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD"},  // 桌面快捷方式
    {k_start_menu_box, "\xBF\xAA\xCA\xBC\xB2\xCB\xB5\xA5"},               // 开始菜单
    {k_quick_launch_box, "\xBF\xEC\xCB\xD9\xC6\xF4\xB6\xAF\xC0\xB8"},     // 快速启动栏
};

// Controls the form keeps hidden until the program shows them: the finish-option template,
// the uninstaller's finish button and the message label.
constexpr const char* k_hidden_at_start[] = {k_option_template, k_uninstall_done_button,
                                             k_info_label};

}  // namespace

void build_main_form(Form& form) {
  for (const auto& row : k_rows) {
    // A new object for each row, so no value of the previous row carries over, and moving it into
    // the form below leaves nothing half-used behind.
    Control control;
    control.name = row.name;
    control.kind = row.kind;
    control.parent = row.parent;
    control.place = row.place;
    control.style = row.style;
    form.add(std::move(control));
  }
  // Needs the loop above to be complete, because captions, visibility, link and timer period are
  // all set by control name.
  for (const auto& row : k_captions) form.set_caption(row.name, row.caption);
  for (const char* name : k_hidden_at_start) form.set_visible(name, false);
  // A label counts as a push control for the keyboard just when it is a link. Without this, Tab
  // would skip the licence text and Enter or Space could not fire the press that opens the licence
  // view.
  form.set_link(k_licence_link, true);
  // Paces the ticks that `wire_events` ties to `on_progress_tick`, and so how often the page picks
  // up new progress.
  form.set_timer_period(k_timer_progress, 80);
}

}  // namespace jev::ui
