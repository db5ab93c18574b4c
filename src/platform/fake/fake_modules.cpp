// Scripted modules of the fake backend.
#include "platform/fake/fake_modules.h"

#include "platform/fake/fake_path.h"

namespace jev::platform::fake {

// Serves loads, export lookups and calls from tables that a test fills beforehand, add_export
// first because add_module takes the addresses it returns. The handles handed out are addresses of
// Module and ScriptedExport objects held by unique_ptr, so they stay valid while the vectors grow.
// A handle passed back in is only compared with the known addresses, so an unknown one is answered
// with nullptr or 0 and not dereferenced.
void* FakeModules::load(const std::string& path) {
  loads.push_back(path);
  // The path is already recorded here, so a forced failure still shows in loads. With
  // failing_loads at 2, two calls return nullptr and the third searches.
  if (failing_loads > 0) {
    --failing_loads;
    return nullptr;
  }
  for (const auto& module : modules_) {
    if (same_name(module->path, path)) return module.get();
  }
  return nullptr;
}

void* FakeModules::find_export(void* module, const std::string& name) {
  for (const auto& known : modules_) {
    if (known.get() != module) continue;
    auto it = known->exports.find(name);  // export names are case-sensitive
    return it == known->exports.end() ? nullptr : it->second;
  }
  return nullptr;
}

std::uintptr_t FakeModules::call_export(void* function, const ExportArguments& arguments) {
  calls.push_back(Call{function, arguments});
  for (const auto& code : exports_) {
    // The scripted export may call back into the program, which may call further exports.
    if (code.get() == function) return (*code)(arguments);
  }
  return 0;
}

void FakeModules::add_module(const std::string& path, std::map<std::string, void*> exports) {
  auto module = std::make_unique<Module>();
  module->path = path;
  module->exports = std::move(exports);
  modules_.push_back(std::move(module));
}

void* FakeModules::add_export(ScriptedExport code) {
  exports_.push_back(std::make_unique<ScriptedExport>(std::move(code)));
  return exports_.back().get();
}

}  // namespace jev::platform::fake
