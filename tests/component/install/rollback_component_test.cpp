// A failed installation leaves the machine as it was, over the fake platform with the program's
// own engine and steps (journal, shortcuts, registry items, uninstaller, uninstall entry) and
// payloads made by 7zz: for each point of failure (damaged data in the first file, in the
// middle of a solid block or in the last file, a file that cannot be replaced, the
// uninstaller's files, a failure after the registry writes, the user's cancel), over an earlier
// installation and into a new folder, the tree (names and bytes), the registry and the
// uninstall entry afterwards are exactly what they were before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/exit_codes.h"
#include "common/keyed_record.h"
#include "install/engine_library.h"
#include "install/install_journal.h"
#include "install/install_sequence.h"
#include "install/install_texts.h"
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

// How the payload archive is laid out and where its data is spoilt.
enum class Damage { none, first_file, middle_of_block, last_file };

std::string read_host(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Flips one byte of the packed data (between the 32-byte start header and the headers at the
// end): in stored data at the start of the first or the end of the last file, in an LZMA2
// block halfway through.
void spoil(const std::filesystem::path& archive, Damage damage) {
  std::string bytes = read_host(archive);
  std::uint64_t packed_end = 0;
  for (int i = 7; i >= 0; --i) packed_end = packed_end << 8 | std::uint8_t(bytes[12 + i]);
  packed_end += 32;
  const std::size_t at = damage == Damage::first_file  ? 34
                         : damage == Damage::last_file ? packed_end - 3
                                                       : (32 + packed_end) / 2;
  bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
  std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
}

// Writes the payload of `version` below C:\src<version> and compresses it into `archive`:
// stored (one Copy folder, files in archive order) for damage at a file's edge, else one solid
// LZMA2 block.
bool make_payload(platform::fake::FakeFileSystem& files, const std::string& version,
                  const std::string& archive, Damage damage) {
  const std::string source = "C:\\src" + version;
  for (const auto& [name, bytes] : payload_of(version))
    files.write_text(source + "\\" + name, bytes);
  const std::filesystem::path host = files.host_path(archive);
  std::filesystem::remove(host);
  const bool stored = damage == Damage::first_file || damage == Damage::last_file;
  const std::string command = "cd '" + files.host_path(source).string() + "' && 7zz a -t7z " +
                              (stored ? "-mx0" : "-m0=LZMA2 -ms=on") + " -mhc=off '" +
                              host.string() + "' . >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  if (damage != Damage::none) spoil(host, damage);
  return true;
}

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

  // Runs the installer of `version` from a payload with `damage`; `prepare` may break something
  // once the steps are in place.
  std::optional<int> install(const std::string& version, const std::string& folder,
                             Damage damage = Damage::none,
                             const std::function<void(Machine&, InstallContext&)>& prepare = {}) {
    config::State fresh;
    state = fresh;
    state.product_name = "App";
    state.product_version = version;
    state.company_name = "Maker";
    state.main_program_name = "app.exe";
    state.install_mode = k_mode_background;
    state.generate_uninstaller = 1;
    state.own_path = fake.facts.own_path;
    state.payload_path = "C:\\pkg\\payload.7z";
    if (!make_payload(fake.files, version, state.payload_path, damage)) {
      ADD_FAILURE() << "7zz is needed for this test (package 7zip)";
      return std::nullopt;
    }
    state.registry_data = registry_items(version);
    config::ShortcutRecord link;
    link.name = "App";
    link.target_file = "app.exe";
    link.locations = "C:\\Links," + k_group;
    state.shortcuts = {link};
    form().set_caption(ui::k_path_edit, folder);
    form().set_checked(ui::k_start_menu_box, true);
    EngineLibrary engine(fake.files);
    InstallContext steps{state, platform, main, engine, {}, {}, {}, {}};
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
    if (prepare) prepare(*this, steps);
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
             entry.first.rfind("pkg/", 0) == 0 || entry.first.rfind("src", 0) == 0;
    });
    return tree;
  }
};

struct FailurePoint {
  const char* what;
  Damage damage;
  std::function<void(Machine&, InstallContext&)> prepare;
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
    {"damaged first file", Damage::first_file, {}, common::k_exit_install_failed},
    {"damaged middle of a solid block", Damage::middle_of_block, {}, common::k_exit_install_failed},
    {"damaged last file", Damage::last_file, {}, common::k_exit_install_failed},
    {"a file that cannot be replaced", Damage::none,
     [](Machine& m, InstallContext&) { m.fake.files.lock("C:\\App\\bin\\plugins\\p.dll", true); },
     common::k_exit_install_failed, true},
    {"disk full at the uninstaller", Damage::none,
     [](Machine& m, InstallContext& steps) {
       before_step(steps.build_uninstaller, [&m] { m.fake.files.set_write_limit(0); });
     },
     common::k_exit_install_failed},
    // The registry items are written by then, and an earlier uninst.dat is held open.
    {"uninstaller data held open after the registry writes", Damage::none,
     [](Machine& m, InstallContext& steps) {
       before_step(steps.build_uninstaller,
                   [&m] { m.fake.files.lock(m.state.install_path + "\\uninst.dat", true); });
     },
     common::k_exit_install_failed, true},
    {"cancel during extraction", Damage::none,
     [](Machine& m, InstallContext&) {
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
      EXPECT_EQ(m.install("2.0", folder, point.damage, point.prepare), point.code)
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
