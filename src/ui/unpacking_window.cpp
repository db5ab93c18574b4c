// The unpacking window's form, creation handler, progress callback and timer.
#include "ui/unpacking_window.h"

#include "ui/dib_image.h"
#include "ui/ui_names.h"

namespace jev::ui {
namespace {

constexpr std::uint32_t k_refresh_ms = 200;
constexpr const char k_message_head[] = "Please wait while Setup is\r\n\r\n   upacking data: ";
constexpr const char k_title_head[] = "unpacking data: ";
constexpr const char k_unzipped[] = "unzipped";

void add_control(Form& form, const char* name, ControlKind kind, Rect place,
                 const std::string& caption) {
  Control control;
  control.name = name;
  control.kind = kind;
  control.place = place;
  control.caption = caption;
  form.add(std::move(control));
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that itself contains `from` is
  // not replaced again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

UnpackingWindow::UnpackingWindow(platform::WindowSystem& windows, std::string own_path)
    : windows_(windows), own_path_(std::move(own_path)) {}

// Builds the controls first, then attaches the form to a real window; form_ is set only once that
// succeeds, so after a failure the other methods find it null and return.
bool UnpackingWindow::open() {
  auto form = std::make_unique<Form>(k_unpack_form, k_unpacking_size);
  add_control(*form, k_unpack_timer, ControlKind::timer, {}, "");
  add_control(*form, k_unpack_picture, ControlKind::picture, {16, 15, 32, 32}, "");
  add_control(*form, k_unpack_label_text, ControlKind::label, {75, 14, 168, 48},
              std::string(k_message_head) + "0%");
  // At y = 136 this label lies below the 70 high window and stays out of sight: it holds the bare
  // number that on_timer reads back.
  add_control(*form, k_unpack_label_percent, ControlKind::label, {96, 136, 48, 32}, "");
  form->on_timer(k_unpack_timer, [this] { on_timer(); });
  platform::WindowSpec spec;
  spec.place = k_unpacking_size;
  spec.dialog_frame = true;
  if (!form->attach(windows_, spec)) return false;
  form_ = std::move(form);
  // Creation handler: icon on the dialog face colour, redrawn, hidden, centred on the screen.
  form_->set_picture(k_unpack_picture,
                     file_icon_picture(windows_, own_path_, windows_.dialog_face_colour()));
  form_->window()->redraw();
  form_->window()->set_visible(false);
  const platform::ScreenSize screen = windows_.screen_size();
  // 129 and 35 are half of the window's 258 by 70: a 1920 by 1080 screen gives 831, 505.
  form_->window()->set_place(Rect{screen.width / 2 - 129, screen.height / 2 - 35,
                                  k_unpacking_size.width, k_unpacking_size.height});
  return true;
}

// Starts the refresh timer when its period is not yet 200 ms, stores the number in the hidden
// label and refreshes the texts at once, so that the window already shows the current value when
// it becomes visible.
void UnpackingWindow::on_unpack_progress(int percent) {
  if (!form_ || percent == 0) return;
  if (form_->timer_period(k_unpack_timer) != k_refresh_ms) {
    form_->set_timer_period(k_unpack_timer, k_refresh_ms);
  }
  form_->set_caption(k_unpack_label_percent, std::to_string(percent));
  on_timer();
  form_->window()->set_visible(true);
}

// Composes both texts from the stored number: "42" gives the title "unpacking data: 42%".
void UnpackingWindow::on_timer() {
  if (!form_) return;
  const std::string percent = form_->caption(k_unpack_label_percent);
  form_->set_caption(k_unpack_label_text, k_message_head + percent + "%");
  form_->set_title(k_title_head + percent + "%");
}

void UnpackingWindow::show_unzipped() {
  if (!form_) return;
  form_->set_title(std::string(k_title_head) + k_unzipped);
  // Works on the caption already shown: the initial text from open ends in "0%", which becomes
  // "unzipped".
  form_->set_caption(k_unpack_label_text,
                     replace_all(form_->caption(k_unpack_label_text), "0%", k_unzipped));
  form_->window()->set_visible(true);
}

// Destroying the form makes exists() false, and later progress reports do nothing until open
// succeeds again.
void UnpackingWindow::close() {
  form_.reset();
}

}  // namespace jev::ui
