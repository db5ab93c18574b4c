// An install over an earlier installation: the new uninst.dat carries what the earlier one of
// the same product recorded (files, folders, link files, registry lines), once each, in the
// forms the uninstaller reads; another product's records are never carried over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/keyed_record.h"
#include "common/split_text.h"
#include "uninstall/earlier_uninstaller.h"
#include "uninstall/removal.h"
#include "uninstall/uninstall_records.h"
#include "uninstall/uninstall_settings.h"
#include "unit/uninstall/build_fixture.h"

namespace jev::uninstall {
namespace {

using testing::BuildFixture;

struct Installation {
  std::string product;
  std::string dir;
  std::vector<std::string> files;  // below dir
  std::vector<std::string> folders;
  std::vector<std::string> links;  // shortcut names in C:\Links
  std::string registry;            // lines
  std::string views;
  std::string kinds;
};

void install(BuildFixture& t, const Installation& i) {
  t.state.product_name = i.product;
  t.state.install_path = i.dir;
  ASSERT_TRUE(t.fake.files.make_directories(i.dir));
  t.state.extracted_files_log.clear();
  for (const std::string& file : i.files) t.state.extracted_files_log += i.dir + file + "\r\n";
  t.state.created_directories.clear();
  for (const std::string& folder : i.folders) t.state.created_directories.push_back(i.dir + folder);
  t.state.shortcuts.clear();
  for (const std::string& name : i.links) t.add_shortcut(name, "C:\\Links", true);
  t.state.registry_removal_list = i.registry;
  t.state.registry_removal_views = i.views;
  t.state.registry_removal_kinds = i.kinds;
  ASSERT_TRUE(t.build());
}

// The link files the uninstaller's own reader finds in the stored settings.
std::vector<std::string> uninstaller_link_files(BuildFixture& t) {
  return recorded_shortcut_files(t.stored_settings());
}

std::vector<std::string> lines(const std::string& settings, std::string_view key) {
  return common::split_text(common::get_record_value(settings, key), "\r\n");
}

const Installation k_version_1{
    "App",
    "C:\\App",
    {"\\a.txt", "\\B.TXT"},
    {"", "\\old"},
    {"One", "Both"},
    "HKEY_CURRENT_USER\\Software\\App\\Path\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\App\\Wide\r\n",
    "\r\n64\r\n",
    "key\r\n\r\n"};
const Installation k_version_2{
    "App",
    "C:\\App",
    {"\\b.txt", "\\c.txt"},
    {"\\new"},
    {"Two", "Both"},
    "hkey_current_user\\software\\app\\Path\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\App\\Wide\r\n"
    "HKEY_CURRENT_USER\\Software\\App\\New\r\n",
    "\r\n\r\n\r\n",
    "\r\n\r\n\r\n"};

TEST(UninstallerUpgradeTest, TheRecordsOfTheSameProductAreJoinedOnceEach) {
  struct Case {
    const char* what;
    std::string earlier_product;
    std::string earlier_dir;  // where the earlier installation recorded itself
    bool joined;
  };
  const Case cases[] = {
      {"same product", "App", "C:\\App", true},
      {"same product, other letter case", "APP", "C:\\App", true},
      // The folder was renamed since: what it recorded below it is taken below the new one.
      {"folder renamed since", "App", "C:\\Old", true},
      {"another product", "Other", "C:\\App", false},
  };
  for (const Case& c : cases) {
    BuildFixture t;
    Installation earlier = k_version_1;
    earlier.product = c.earlier_product;
    earlier.dir = c.earlier_dir;
    install(t, earlier);
    if (c.earlier_dir != "C:\\App") {
      ASSERT_TRUE(t.fake.files.move_file(c.earlier_dir + "\\uninst.dat", "C:\\App\\uninst.dat"));
    }
    install(t, k_version_2);
    const std::string settings = t.stored_settings();

    std::vector<std::string> files = {"C:\\App\\b.txt", "C:\\App\\c.txt"};
    std::vector<std::string> folders = {"C:\\App\\new"};
    std::vector<std::string> links = {"C:\\Links\\Two.lnk", "C:\\Links\\Both.lnk"};
    std::vector<std::string> registry = common::split_text(k_version_2.registry, "\r\n");
    std::vector<std::string> views = {"", "", ""};
    std::vector<std::string> kinds = {"", "", ""};
    if (c.joined) {
      files.push_back("C:\\App\\a.txt");
      folders = {"C:\\App", "C:\\App\\old", "C:\\App\\new"};
      links.push_back("C:\\Links\\One.lnk");
      registry.push_back("HKEY_LOCAL_MACHINE\\SOFTWARE\\App\\Wide");  // the 64-bit one
      views.push_back("64");
      kinds = {"key", "", "", ""};  // the earlier installation made the first key
    }
    for (const char* own : {"uninst.ini", "uninst.exe", "uninst.dat"}) {
      files.push_back(std::string("C:\\App\\") + own);
    }
    EXPECT_EQ(lines(settings, k_record_paths), files) << c.what;
    EXPECT_EQ(lines(settings, k_record_directories), folders) << c.what;
    EXPECT_EQ(uninstaller_link_files(t), links) << c.what;
    EXPECT_EQ(lines(settings, k_record_registry), registry) << c.what;
    std::vector<std::string> stored_views = lines(settings, k_record_registry_views);
    std::vector<std::string> stored_kinds = lines(settings, k_record_registry_kinds);
    stored_views.resize(registry.size());
    stored_kinds.resize(registry.size());
    EXPECT_EQ(stored_views, views) << c.what;
    EXPECT_EQ(stored_kinds, kinds) << c.what;
  }
}

// The uninstaller reads one INI value up to a length: link files an earlier installation
// recorded in many keys are carried in as many keys as they need, and all are read back.
TEST(UninstallerUpgradeTest, ManyEarlierLinkFilesAreAllRead) {
  BuildFixture t;
  Installation earlier = k_version_1;
  earlier.links.clear();
  for (int n = 0; n < 700; ++n) earlier.links.push_back("Link" + std::to_string(1000 + n));
  install(t, earlier);
  install(t, k_version_2);
  const std::vector<std::string> read = uninstaller_link_files(t);
  ASSERT_EQ(read.size(), 2u + 700u);
  EXPECT_EQ(read[2], "C:\\Links\\Link1000.lnk");
  EXPECT_EQ(read.back(), "C:\\Links\\Link1699.lnk");
}

// An uninst.dat whose settings cannot be read is replaced without carrying anything over.
TEST(UninstallerUpgradeTest, AnUnreadableEarlierFileCarriesNothing) {
  for (const std::string& bytes : {std::string("{MZ"), std::string()}) {
    BuildFixture t;
    ASSERT_TRUE(t.fake.files.write_text("C:\\App\\uninst.dat", bytes));
    EXPECT_EQ(read_earlier_uninstaller(t.platform, "C:\\App").kind,
              EarlierUninstaller::Kind::unreadable);
    install(t, k_version_2);
    EXPECT_EQ(lines(t.stored_settings(), k_record_paths).size(), 5u);
  }
}

}  // namespace
}  // namespace jev::uninstall
