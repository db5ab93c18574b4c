// Modules and the message pump of the fake backend. Modules are scripted: a test registers a
// path with its exports (addresses of functions in the test itself); loads are recorded. The
// pump counts its calls and runs an optional hook, which lets timers tick between steps.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace jev::platform::fake {

class FakeModules : public Modules {
 public:
  // Paths compare without ASCII case. nullptr for a path that was not registered.
  void* load(const std::string& path) override;
  void* find_export(void* module, const std::string& name) override;

  // Makes `path` loadable with these exports (name -> address).
  void add_module(const std::string& path, std::map<std::string, void*> exports);
  std::vector<std::string> loads;  // every path asked for, found or not

 private:
  struct Module {
    std::string path;
    std::map<std::string, void*> exports;
  };
  std::vector<std::unique_ptr<Module>> modules_;
};

class FakePump : public MessagePump {
 public:
  void pump_pending() override {
    ++count;
    if (on_pump) on_pump();
  }
  int count = 0;
  std::function<void()> on_pump;
};

}  // namespace jev::platform::fake
