// The taskbar progress bracket over the platform's taskbar object.
#include "ui/taskbar_progress.h"

namespace jev::ui {
namespace {

constexpr std::uint32_t k_period_ms = 80;
constexpr std::uint32_t k_no_progress = 0;  // the taskbar's "no progress" state

}  // namespace

// The timer's callback holds this object's address, so the timer must not outlive it.
TaskbarProgress::~TaskbarProgress() {
  if (timer_id_ != 0) windows_.stop_timer(timer_id_);
}

void TaskbarProgress::start(std::uintptr_t window) {
  if (!windows_.taskbar().available()) return;
  window_ = window;
  // A repeated start drops the earlier timer first; otherwise its id would be overwritten and
  // nothing could stop it.
  if (timer_id_ != 0) windows_.stop_timer(timer_id_);
  timer_id_ = windows_.start_timer(k_period_ms, [this] { tick(); });
}

void TaskbarProgress::tick() {
  windows_.taskbar().set_progress_value(window_, state_.taskbar_progress_value, 100);
}

void TaskbarProgress::stop() {
  // The timer ends before the display is cleared, so that no later tick sets a value again.
  if (timer_id_ != 0) windows_.stop_timer(timer_id_);
  timer_id_ = 0;
  windows_.taskbar().set_progress_value(window_, 100, 100);
  windows_.taskbar().set_progress_state(window_, k_no_progress);
}

}  // namespace jev::ui
