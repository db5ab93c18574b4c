// Modules and the message pump of the fake backend. Modules are scripted: a test registers a
// path with its exports; an export is either any address (never called) or a scripted export,
// a function of the 15 arguments that stands in for plug-in code. Loads and calls are recorded.
// The pump counts its calls and runs an optional hook, which lets timers tick between steps.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace jev::platform::fake {

using ExportArguments = std::array<std::uintptr_t, 15>;
// Plug-in code as a test writes it: gets the arguments, answers the export's result.
using ScriptedExport = std::function<std::uintptr_t(const ExportArguments& arguments)>;

class FakeModules : public Modules {
 public:
  // Paths compare without ASCII case. nullptr for a path that was not registered, and for the
  // first `failing_loads` calls whatever the path.
  void* load(const std::string& path) override;
  void* find_export(void* module, const std::string& name) override;
  // Runs the scripted export at `function`; 0 for any other address.
  std::uintptr_t call_export(void* function, const ExportArguments& arguments) override;

  // Makes `path` loadable with these exports (name -> address).
  void add_module(const std::string& path, std::map<std::string, void*> exports);
  // The address of a new scripted export, for add_module's table. Valid while this object lives.
  void* add_export(ScriptedExport code);

  struct Call {
    void* function = nullptr;
    ExportArguments arguments{};
  };
  std::vector<std::string> loads;  // every path asked for, found or not
  std::vector<Call> calls;         // every call_export, in order (recorded before it runs)
  int failing_loads = 0;           // loads that fail before any succeeds

 private:
  struct Module {
    std::string path;
    std::map<std::string, void*> exports;
  };
  std::vector<std::unique_ptr<Module>> modules_;
  std::vector<std::unique_ptr<ScriptedExport>> exports_;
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
