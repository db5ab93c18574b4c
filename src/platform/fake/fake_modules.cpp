// Scripted modules of the fake backend.
#include "platform/fake/fake_modules.h"

#include "platform/fake/fake_path.h"

namespace jev::platform::fake {

void* FakeModules::load(const std::string& path) {
  loads.push_back(path);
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

void FakeModules::add_module(const std::string& path, std::map<std::string, void*> exports) {
  auto module = std::make_unique<Module>();
  module->path = path;
  module->exports = std::move(exports);
  modules_.push_back(std::move(module));
}

}  // namespace jev::platform::fake
