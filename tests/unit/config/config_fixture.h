// A fake machine with a configuration directory for the configuration-layer tests: a State
// whose config_dir is C:\cfg\, helpers that write INI files in GBK, and a recording unpacking
// window.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/split_payload.h"
#include "config/state.h"
#include "platform/fake/fake_platform.h"

namespace jev::config::testing {

// One INI section as text, CR LF line ends.
inline std::string ini_section(std::string_view name,
                               const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string text = "[" + std::string(name) + "]\r\n";
  for (const auto& [key, value] : keys) text += key + "=" + value + "\r\n";
  return text;
}

// Numbered key name: key followed by i in decimal.
inline std::string numbered(std::string_view key, int i) {
  return std::string(key) + std::to_string(i);
}

class ConfigFixture : public ::testing::Test {
 protected:
  ConfigFixture() {
    fake.facts.own_path = "C:\\pkg\\setup.exe";
    fake.facts.own_command_line = "\"C:\\pkg\\setup.exe\"";
    fake.apply_facts();
    fake.files.make_directories("C:\\cfg");
    fake.files.make_directories("C:\\pkg");
    state.config_dir = "C:\\cfg\\";
    state.own_path = "C:\\pkg\\setup.exe";
    state.run_dir = "C:\\pkg";
  }

  // Writes config_dir + name.
  void write_config_file(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(fake.files.write_text(state.config_dir + name, bytes));
  }
  std::string config_file(const std::string& name) {
    return fake.files.read_text(state.config_dir + name).value_or("<missing>");
  }

  jev::platform::fake::FakePlatform fake;
  jev::platform::Platform platform = fake.platform();
  State state;
};

// Records what the start-up asks of the unpacking window.
class RecordingView : public UnpackingView {
 public:
  void open() override { calls.push_back("open"); }
  void set_percent(int percent) override { calls.push_back(std::to_string(percent) + "%"); }
  void show_unzipped() override { calls.push_back("unzipped"); }
  void close() override { calls.push_back("close"); }
  std::vector<std::string> calls;
};

}  // namespace jev::config::testing
