// The fake window system: windows that only record, timers ticked by the test.
#include "platform/fake/ui_fake_windows.h"

#include <algorithm>

#include "platform/window_hit_test.h"

namespace jev::platform::fake {
namespace {

// Records what a program does with its windows and lets a test play the user. create_window makes
// one record shared by the window object and the list in FakeWindowSystem, so the record can still
// be read after the window is destroyed. Window calls change the record; clicks go the other way,
// from the record through its hit test to the event receiver. That receiver is held as a plain
// pointer and must outlive the clicks sent through it. Timers run when ticked by hand.
class FakeWindow : public Window {
 public:
  explicit FakeWindow(std::shared_ptr<FakeWindowRecord> record) : r_(std::move(record)) {}
  ~FakeWindow() override { r_->alive = false; }

  void add_control(const ControlProps& props) override { record(props); }
  void update_control(const ControlProps& props) override { record(props); }
  void remove_control(const std::string& name) override {
    // Both containers must lose the name, as control_at looks up the names in order with at(),
    // which throws for one that is absent.
    r_->controls.erase(name);
    std::erase(r_->order, name);
  }
  void set_title(const std::string& title) override { r_->title = title; }
  void set_icon(const Bytes& icon_file) override { r_->icon = icon_file; }
  void set_visible(bool visible) override { r_->visible = visible; }
  void set_place(const Rect& place) override { r_->place = place; }
  void minimise() override {
    // Set before the event, so a handler that asks is_minimised() gets true.
    r_->minimised = true;
    if (r_->events) r_->events->on_placement_changed(k_show_minimised);
  }
  bool is_minimised() override { return r_->minimised; }
  void activate() override { ++r_->activations; }
  void redraw() override { ++r_->redraws; }
  void set_pointer(Pointer pointer) override { r_->pointer = pointer; }
  void set_focus(const std::string& name) override { r_->focused = name; }
  void begin_drag() override { ++r_->drags; }
  void add_message_window(const std::string& caption) override {
    r_->message_windows.push_back(caption);
  }
  std::uintptr_t handle() override { return reinterpret_cast<std::uintptr_t>(r_.get()); }

 private:
  void record(const ControlProps& props) {
    // A name already present keeps its place: adding A, B and A again leaves the order A, B but
    // three entries in updates. An update of an unknown name adds it.
    if (r_->controls.count(props.name) == 0) r_->order.push_back(props.name);
    r_->controls[props.name] = props;
    r_->updates.push_back(props);
  }

  std::shared_ptr<FakeWindowRecord> r_;
};

}  // namespace

const ControlProps* FakeWindowRecord::control_at(int x, int y) const {
  std::vector<const ControlProps*> in_order;
  for (const auto& name : order) in_order.push_back(&controls.at(name));
  return platform::control_at(in_order, x, y);
}

std::string FakeWindowRecord::click_at(int x, int y) {
  const ControlProps* hit = control_at(x, y);
  if (hit == nullptr || !hit->enabled) return std::string();
  const std::string name = hit->name;  // the press may change or remove the control
  if (events != nullptr) {
    events->on_control_event(name, ControlEvent::press);
    // The point is tested again after the press, and click follows just when the same name is
    // still hit there. The name is returned either way.
    const ControlProps* still = control_at(x, y);
    if (still != nullptr && still->name == name)
      events->on_control_event(name, ControlEvent::click);
  }
  return name;
}

std::int32_t FakeTaskbar::set_progress_value(std::uintptr_t window, std::int64_t completed,
                                             std::int64_t total) {
  if (!is_available) return -1;
  calls.push_back({"value", window, completed, total});
  return 0;
}

std::int32_t FakeTaskbar::set_progress_state(std::uintptr_t window, std::uint32_t flags) {
  if (!is_available) return -1;
  calls.push_back({"state", window, flags, 0});
  return 0;
}

std::unique_ptr<Window> FakeWindowSystem::create_window(const WindowSpec& spec,
                                                        WindowEvents& events) {
  if (refuse_windows) return nullptr;
  auto record = std::make_shared<FakeWindowRecord>();
  record->spec = spec;
  record->events = &events;
  record->title = spec.title;
  record->place = spec.place;
  windows.push_back(record);
  return std::make_unique<FakeWindow>(record);
}

int FakeWindowSystem::start_timer(std::uint32_t period_ms, std::function<void()> tick) {
  // Ids start at 1 and count up without reuse, so a stopped id does not reach a newer timer.
  const int id = next_timer_++;
  timers_[id] = Timer{period_ms, std::move(tick)};
  return id;
}

void FakeWindowSystem::stop_timer(int id) {
  timers_.erase(id);
}

bool FakeWindowSystem::tick(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  auto tick = it->second.tick;  // the tick may stop its own timer
  tick();
  return true;
}

int FakeWindowSystem::tick_period(std::uint32_t period_ms) {
  std::vector<int> due;
  // Ids are gathered first, since a tick may start or stop timers and change the map. One stopped
  // by an earlier tick is not counted, and one started meanwhile waits for the next call.
  for (const auto& [id, timer] : timers_) {
    if (timer.period == period_ms) due.push_back(id);
  }
  int ticked = 0;
  for (int id : due) ticked += tick(id) ? 1 : 0;
  return ticked;
}

std::uint32_t FakeWindowSystem::timer_period(int id) const {
  auto it = timers_.find(id);
  return it == timers_.end() ? 0 : it->second.period;
}

// No shell here: every file draws as an unknown one, a plain rectangle of the colour.
std::optional<Bytes> FakeWindowSystem::draw_file_icon(const std::string& path, int width,
                                                      int height, std::uint32_t back_colour) {
  // Noted before the size check, so refused requests are listed too.
  icon_requests.push_back(path);
  if (width <= 0 || height <= 0) return std::nullopt;
  Bytes pixels;
  pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int i = 0; i < width * height; ++i) {
    // The colour holds red in its low byte and blue in bits 16 to 23, so 0x112233 gives the bytes
    // 0x11, 0x22, 0x33, 0.
    pixels.push_back(static_cast<std::uint8_t>(back_colour >> 16));  // blue
    pixels.push_back(static_cast<std::uint8_t>(back_colour >> 8));   // green
    pixels.push_back(static_cast<std::uint8_t>(back_colour));        // red
    pixels.push_back(0);
  }
  return pixels;
}

}  // namespace jev::platform::fake
