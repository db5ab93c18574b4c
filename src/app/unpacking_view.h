// The unpacking window as the payload preparation of the start-up sees it.
#pragma once

#include <string>

#include "config/split_payload.h"
#include "ui/unpacking_window.h"

namespace jev::app {

class UnpackingViewAdapter : public config::UnpackingView {
 public:
  UnpackingViewAdapter(platform::WindowSystem& windows, std::string own_path)
      : window_(windows, std::move(own_path)) {}
  void open() override { window_.open(); }
  void set_percent(int percent) override { window_.on_unpack_progress(percent); }
  void show_unzipped() override { window_.show_unzipped(); }
  void close() override { window_.close(); }

 private:
  ui::UnpackingWindow window_;
};

}  // namespace jev::app
