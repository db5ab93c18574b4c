// The recorded items read from the settings: paths of a moved installation taken relative to
// where it is now, and what settings of an earlier version (without the folder and kind records)
// give.
#include "uninstall/uninstall_records.h"

#include <gtest/gtest.h>

#include "common/keyed_record.h"
#include "uninstall/uninstall_settings.h"

namespace jev::uninstall {
namespace {

TEST(RelocatedPath, TakesPathsBelowTheRecordedDirectoryToTheActualOne) {
  struct Case {
    std::string path, recorded, actual, expected;
  };
  const Case cases[] = {
      {"C:\\Old\\a.txt", "C:\\Old", "D:\\New", "D:\\New\\a.txt"},
      {"c:\\OLD\\Sub\\a.txt", "C:\\Old\\", "D:\\New\\", "D:\\New\\Sub\\a.txt"},
      {"C:\\Old/Sub/a.txt", "C:\\Old", "D:\\New", "D:\\New\\Sub/a.txt"},
      {"\\\\?\\C:\\Old\\a.txt", "C:\\Old", "D:\\New", "D:\\New\\a.txt"},
      {"C:\\Old", "C:\\Old", "D:\\New", "D:\\New"},
      {"C:\\Older\\a.txt", "C:\\Old", "D:\\New", "C:\\Older\\a.txt"},
      {"E:\\links\\App.lnk", "C:\\Old", "D:\\New", "E:\\links\\App.lnk"},
      {"D:\\a.txt", "D:\\", "E:", "E:\\a.txt"},  // a drive as the launcher passes it
      {"C:\\App\\a.txt", "C:\\App", "c:\\app", "C:\\App\\a.txt"},
      {"C:\\Old\\a.txt", "", "D:\\New", "C:\\Old\\a.txt"},
      {"C:\\Old\\a.txt", "C:\\Old", "New", "C:\\Old\\a.txt"},  // not a usable directory
      {"C:\\Old\\\x81\x5C.txt", "C:\\Old", "D:\\N\x81\x5C", "D:\\N\x81\x5C\\\x81\x5C.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(relocated_path(c.path, c.recorded, c.actual), c.expected) << c.path;
  }
}

std::string settings_text(const std::string& install_path, const std::string& paths,
                          const std::string& shortcut) {
  std::string ini = "[" + std::string(k_section_uninstall) + "]\r\n" +
                    std::string(k_key_product_name) + "=App\r\n" + std::string(k_key_install_path) +
                    "=" + install_path + "\r\n" + std::string(k_key_shortcut_count) + "=1\r\n" +
                    std::string(k_key_shortcut_prefix) + "1=" + shortcut + "\r\n";
  common::set_record(ini, k_record_paths, paths);
  common::set_record(ini, k_record_registry, "HKEY_CURRENT_USER\\Software\\V\\a");
  return ini;
}

TEST(ReadUninstallRecords, EarlierSettingsGiveTheFoldersOfRecordedFilesAndValueItems) {
  const std::string programs = "C:\\Menu\\Programs";
  config::State state;
  state.product_name = "App";
  state.uninstall_args = {"D:\\Moved", "W"};
  state.uninstall_settings =
      settings_text("C:\\App", "C:\\App\\a.txt\r\nC:\\App\\x\\y\\b.txt\r\nC:\\Elsewhere\\c.txt",
                    programs + "\\App\\App.lnk,C:\\Users\\me\\Desktop\\App.lnk,");
  read_uninstall_records(state, programs);
  EXPECT_EQ(state.uninstall_paths,
            (config::Texts{"D:\\Moved\\a.txt", "D:\\Moved\\x\\y\\b.txt", "C:\\Elsewhere\\c.txt"}));
  EXPECT_EQ(state.uninstall_shortcut_files,
            (config::Texts{programs + "\\App\\App.lnk", "C:\\Users\\me\\Desktop\\App.lnk"}));
  // Never the desktop, nor a folder outside the install directory.
  EXPECT_EQ(state.uninstall_directories,
            (config::Texts{"D:\\Moved\\x\\y", "D:\\Moved\\x", "D:\\Moved", programs + "\\App"}));
  EXPECT_EQ(state.uninstall_registry_kinds, config::Texts{""}) << "a value item";
  EXPECT_EQ(state.uninstall_registry_views, config::Texts{""});
}

TEST(ReadUninstallRecords, CurrentSettingsGiveTheRecordedFoldersAndKinds) {
  config::State state;
  state.product_name = "App";
  state.uninstall_args = {"C:\\App", "W"};
  state.uninstall_settings = settings_text("C:\\App", "C:\\App\\x\\b.txt", "");
  common::set_record(state.uninstall_settings, k_record_directories, "C:\\App\\x");
  common::set_record(state.uninstall_settings, k_record_registry_kinds, "key");
  read_uninstall_records(state, "C:\\Menu\\Programs");
  EXPECT_EQ(state.uninstall_directories, config::Texts{"C:\\App\\x"});
  EXPECT_EQ(state.uninstall_registry_kinds, config::Texts{"key"});
  EXPECT_TRUE(state.uninstall_shortcut_files.empty());
}

}  // namespace
}  // namespace jev::uninstall
