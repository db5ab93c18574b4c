// The small window shown while a large payload is copied out of the program file or split
// volumes are joined: the program's icon and a percentage, refreshed by a 200 ms timer once
// the first non-zero percentage arrives. Hidden until then.
#pragma once

#include <memory>
#include <string>

#include "platform/window.h"
#include "ui/form.h"

namespace jev::ui {

inline constexpr Rect k_unpacking_size{0, 0, 258, 70};

class UnpackingWindow {
 public:
  // `windows` must outlive the object; `own_path` is the running program's file.
  UnpackingWindow(platform::WindowSystem& windows, std::string own_path);

  // Loads the window hidden and runs its creation handler; false when no window was made
  // (progress reports are then ignored).
  bool open();
  bool exists() const { return form_ != nullptr; }
  // Progress callback of the copy, percent 0..100; 0 changes nothing.
  void on_unpack_progress(int percent);
  // The "unzipped" state shown before split volumes are joined.
  void show_unzipped();
  // Destroys the window (only when it exists).
  void close();

  // The model, for tests and the renderer; nullptr when not open.
  Form* form() { return form_.get(); }

 private:
  void on_timer();

  platform::WindowSystem& windows_;
  std::string own_path_;
  std::unique_ptr<Form> form_;
};

}  // namespace jev::ui
