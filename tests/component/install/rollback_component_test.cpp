// A failed installation leaves the machine as it was, over the fake platform with the real
// steps (journal, shortcuts, registry items, uninstaller, uninstall entry): for each point of
// failure (first, middle or last file of the payload, a file that cannot be replaced, the
// uninstaller's files, a failure after the registry writes, the user's cancel), over an earlier
// installation and into a new folder, the tree (names and bytes), the registry and the
// uninstall entry afterwards are exactly what they were before.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/exit_codes.h"
#include "common/keyed_record.h"
#include "install/install_journal.h"
#include "install/install_sequence.h"
#include "install/install_texts.h"
#include "install/library_command.h"
#include "install/shortcuts.h"
#include "package/markers.h"
#include "package/section_writer.h"
#include "uninstall/registration.h"
#include "uninstall/uninstaller_build.h"
#include "unit/install/tree_snapshot.h"
#include "unit/install/wizard_fixture.h"

namespace jev::install {
namespace {

using platform::RegRoot;
using platform::RegView;

const std::string k_true = "\xD5\xE6";  // 真
const std::string k_entry_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App";
const std::string k_group =
    "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\App";

// The payload of one version: names below the install directory and their bytes.
using Payload = std::vector<std::pair<std::string, std::string>>;

Payload payload_of(const std::string& version) {
  return {{"app.exe", "app " + version},
          {"bin\\core.dll", std::string(3000, 'c') + version},
          {"bin\\plugins\\p.dll", "plug-in " + version},
          {"docs\\readme.txt", "read me " + version},
          {"data\\" + version + ".dat", "only in " + version}};
}

// The archive library as the engine's staged mode behaves: each file is written under a
// temporary name beside its target; a failure or a stop removes those files again and reports
// the folders it made; success hands them over for the swap.
class StagingLibrary : public ArchiveLibrary {
 public:
  StagingLibrary(platform::fake::FakeFileSystem& files, Payload payload)
      : files_(files), payload_(std::move(payload)) {}

  using ArchiveLibrary::seven_zip;
  LibraryResult seven_zip(const std::string& command_line, const ArchiverCallback& callback,
                          const LibraryOptions& how) override {
    const auto request = parse_library_command_line(command_line);
    EXPECT_TRUE(request && how.staged);
    LibraryResult result;
    const std::uint64_t total = payload_.size();
    for (std::size_t i = 0; i < payload_.size(); ++i) {
      const std::string target = request->destination + payload_[i].first;
      make_parents(target, result.created_directories);
      const bool stop = !callback(k_report_progress, LibraryReport{target, total, i});
      if (stop || static_cast<int>(i) == fail_at) {
        for (const archive::StagedFile& file : result.staged) files_.remove_file(file.temp_path);
        result.staged.clear();
        result.code = 2;
        result.failed_file = payload_[i].first;
        result.kind = stop ? archive::ErrorKind::none : archive::ErrorKind::crc_mismatch;
        break;
      }
      const std::string temp =
          target.substr(0, target.rfind('\\')) + "\\~jxe" + std::to_string(i) + ".tmp";
      files_.write_text(temp, payload_[i].second);
      result.staged.push_back({temp, target});
    }
    callback(k_report_end, LibraryReport{});
    return result;
  }
  LibraryResult check_archive(const std::string&, const std::string&) override { return {}; }

  int fail_at = -1;  // index of the entry whose data is damaged

 private:
  void make_parents(const std::string& target, std::vector<std::string>& created) {
    std::string folder = target.substr(0, target.rfind('\\'));
    std::vector<std::string> missing;
    while (!files_.is_directory(folder)) {
      missing.insert(missing.begin(), folder);
      folder = folder.substr(0, folder.rfind('\\'));
    }
    for (const std::string& level : missing) {
      files_.create_directory(level);
      created.push_back(level);
    }
  }

  platform::fake::FakeFileSystem& files_;
  Payload payload_;
};

std::vector<std::uint8_t> registry_items(const std::string& version) {
  struct Item {
    std::string path, type, data, removal, name, view;
  };
  const std::vector<Item> items = {
      {"HKEY_CURRENT_USER\\Software\\Vendor", "REG_SZ", "%InstallPath%", k_true, "Path", ""},
      {"HKEY_CURRENT_USER\\Software\\Vendor", "REG_SZ", version, "", "Settings", ""},
      {"HKEY_CURRENT_USER\\Software\\Vendor\\" + version, "REG_DWORD", "7", k_true, "Count", ""},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\App", "REG_SZ", version, k_true, "Version", "64"},
  };
  std::string records;
  common::set_record(records, "num", std::to_string(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    common::set_record(records, "REGpath" + n, items[i].path);
    common::set_record(records, "REGtype" + n, items[i].type);
    common::set_record(records, "REGdata" + n, items[i].data);
    common::set_record(records, "REGoff" + n, items[i].removal);
    common::set_record(records, "REGname" + n, items[i].name);
    common::set_record(records, "REGws" + n, items[i].view);
  }
  return {records.begin(), records.end()};
}

// Every registry value and key an installation of either version touches, as text.
std::map<std::string, std::string> registry_of(platform::fake::FakeRegistry& registry) {
  struct Probe {
    RegRoot root;
    std::string key;
    RegView view;
    std::vector<std::string> names;
  };
  const Probe probes[] = {
      {RegRoot::current_user, "Software\\Vendor", RegView::view_64, {"Path", "Settings", "Mine"}},
      {RegRoot::current_user, "Software\\Vendor\\1.0", RegView::view_64, {"Count"}},
      {RegRoot::current_user, "Software\\Vendor\\2.0", RegView::view_64, {"Count"}},
      {RegRoot::local_machine, "SOFTWARE\\App", RegView::view_64, {"Version"}},
      {RegRoot::local_machine,
       k_entry_key,
       RegView::view_32,
       {"DisplayIcon", "DisplayName", "DisplayVersion", "UninstallString", "InstallLocation",
        "Publisher", "EstimatedSize", "InstallDate", "NoModify", "NoRepair"}},
  };
  std::map<std::string, std::string> seen;
  for (const Probe& probe : probes) {
    const std::string where = probe.key + (probe.view == RegView::view_32 ? " (32)" : "");
    seen[where] = registry.key_exists(probe.root, probe.key, probe.view) ? "key" : "none";
    for (const std::string& name : probe.names) {
      const auto value = registry.read_value(probe.root, probe.key, name, probe.view);
      if (value) seen[where + "\\" + name] = std::string(value->data.begin(), value->data.end());
    }
  }
  seen["values and keys"] = std::to_string(registry.value_count());
  return seen;
}

// One machine; each install() is one run of the installer of `version` into `folder`.
struct Machine : testing::WizardFixture {
  Machine() {
    fake.facts.own_path = "C:\\pkg\\setup.exe";
    const std::string image = "MZ image";
    fake.files.write_text(
        fake.facts.own_path,
        image + package::frame_section(package::k_tag_start, package::k_tag_end, "jev-1"));
    fake.facts.set_resource("uninst_dat", 100, {'M', 'Z', 'u'});
    fake.registry.write_value(RegRoot::current_user, "Software\\Vendor", "Mine",
                              {platform::RegType::sz, {'u', 0}}, RegView::view_64);
  }

  // Runs the installer of `version`; `prepare` may break something once the library and the
  // steps are in place.
  std::optional<int> install(
      const std::string& version, const std::string& folder,
      const std::function<void(Machine&, StagingLibrary&, InstallContext&)>& prepare = {}) {
    config::State fresh;
    state = fresh;
    state.product_name = "App";
    state.product_version = version;
    state.company_name = "Maker";
    state.main_program_name = "app.exe";
    state.install_mode = k_mode_background;
    state.generate_uninstaller = 1;
    state.own_path = fake.facts.own_path;
    state.payload_path = fake.facts.own_path;
    state.registry_data = registry_items(version);
    config::ShortcutRecord link;
    link.name = "App";
    link.target_file = "app.exe";
    link.locations = "C:\\Links," + k_group;
    state.shortcuts = {link};
    form().set_caption(ui::k_path_edit, folder);
    form().set_checked(ui::k_start_menu_box, true);
    StagingLibrary payload(fake.files, payload_of(version));
    InstallContext steps{state, platform, main, payload, {}, {}, {}, {}};
    steps.create_shortcuts = [&steps] { create_shortcuts(steps); };
    steps.write_uninstall_registration = [&steps] {
      uninstall::write_registry_items(steps.state, steps.platform, &steps.journal->registry());
    };
    steps.build_uninstaller = [&steps] {
      uninstall::UninstallContext uninstall{steps.state, steps.platform, steps.main, {}};
      uninstall::build_uninstaller(uninstall);
    };
    steps.write_uninstall_entry = [&steps] {
      uninstall::write_uninstall_entry(steps.state, steps.platform, &steps.journal->registry());
    };
    if (prepare) prepare(*this, payload, steps);
    exit_code.reset();
    run([&steps] { on_install_clicked(steps); });
    return exit_code;
  }

  // The drive without the temporary folder (the uninstaller's working copy of its settings is
  // written there afresh by every run, failed or not) and the package.
  std::map<std::string, std::string> drive() {
    auto tree = testing::tree_of(fake.files, "C:\\");
    std::erase_if(tree, [](const auto& entry) {
      return entry.first.rfind("Users/user/AppData/Local/Temp/", 0) == 0 ||
             entry.first.rfind("pkg/", 0) == 0;
    });
    return tree;
  }
};

struct FailurePoint {
  const char* what;
  std::function<void(Machine&, StagingLibrary&, InstallContext&)> prepare;
  int code;
  bool earlier_only = false;  // needs a file of the earlier installation
};

// Wraps a step of the sequence so that `before` runs first.
void before_step(std::function<void()>& step, std::function<void()> before) {
  step = [inner = step, before] {
    before();
    inner();
  };
}

const FailurePoint k_failure_points[] = {
    {"damaged first file", [](Machine&, StagingLibrary& l, InstallContext&) { l.fail_at = 0; },
     common::k_exit_install_failed},
    {"damaged file in the middle",
     [](Machine&, StagingLibrary& l, InstallContext&) { l.fail_at = 2; },
     common::k_exit_install_failed},
    {"damaged last file", [](Machine&, StagingLibrary& l, InstallContext&) { l.fail_at = 4; },
     common::k_exit_install_failed},
    {"a file that cannot be replaced",
     [](Machine& m, StagingLibrary&, InstallContext&) {
       m.fake.files.lock("C:\\App\\bin\\plugins\\p.dll", true);
     },
     common::k_exit_install_failed, true},
    {"disk full at the uninstaller",
     [](Machine& m, StagingLibrary&, InstallContext& steps) {
       before_step(steps.build_uninstaller, [&m] { m.fake.files.set_write_limit(0); });
     },
     common::k_exit_install_failed},
    // The registry items are written by then, and an earlier uninst.dat is held open.
    {"uninstaller data held open after the registry writes",
     [](Machine& m, StagingLibrary&, InstallContext& steps) {
       before_step(steps.build_uninstaller,
                   [&m] { m.fake.files.lock(m.state.install_path + "\\uninst.dat", true); });
     },
     common::k_exit_install_failed},
    {"cancel during extraction",
     [](Machine& m, StagingLibrary&, InstallContext&) {
       // The close question answered Yes while the files are written.
       m.fake.pump.on_pump = [&m] {
         if (m.state.extracting) m.state.stop_requested = true;
       };
     },
     common::k_exit_cancelled},
};

TEST(RollbackComponent, EveryFailurePointLeavesTheMachineAsItWas) {
  for (const bool earlier : {true, false}) {
    for (const FailurePoint& point : k_failure_points) {
      if (point.earlier_only && !earlier) continue;
      Machine m;
      const std::string folder = earlier ? "C:\\App" : "C:\\Fresh\\App";
      if (earlier) {
        ASSERT_EQ(m.install("1.0", folder), common::k_exit_success);
      }
      const auto drive = m.drive();
      const auto registry = registry_of(m.fake.registry);
      EXPECT_EQ(m.install("2.0", folder, point.prepare), point.code)
          << point.what << (earlier ? " over 1.0" : " into a new folder");
      m.fake.files.lock("C:\\App\\bin\\plugins\\p.dll", false);
      m.fake.files.lock(folder + "\\uninst.dat", false);
      m.fake.files.set_write_limit(std::nullopt);
      EXPECT_EQ(m.drive(), drive) << point.what << (earlier ? " over 1.0" : "");
      EXPECT_EQ(registry_of(m.fake.registry), registry)
          << point.what << (earlier ? " over 1.0" : "");
    }
  }
}

}  // namespace
}  // namespace jev::install
