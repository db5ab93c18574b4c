// Windows version names, taskbar verbs, the Quick Launch folder and directory listings over the
// fake platform.
#include "uninstall/shell_helpers.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace jev::uninstall {
namespace {

using platform::fake::FakePlatform;

// Runs the shell helpers against FakePlatform objects that are built fresh for each test or table
// row, so no state carries over. A case is set up by writing facts, module strings, files or
// attributes into the fake, and is checked by the helper's return value or by what the fake
// recorded. Directories are made on the host through host_path, while the helpers see them only
// under their Windows paths.
TEST(GetWindowsVersion, NamesTheKnownVersions) {
  struct Case {
    int major, minor;
    double version;
    std::string name;
  };
  const Case cases[] = {
      {5, 0, 5.0, "Windows 2000"},
      {5, 1, 5.1, "Windows XP"},
      {5, 2, 5.2, "Windows Server 2003"},
      {6, 0, 6.0, "Windows Vista"},
      {6, 1, 6.1, "Windows 7"},
      {6, 2, 6.2, "Windows 8"},
      {6, 3, 6.3, "\xCE\xB4\xD6\xAA\xB2\xD9\xD7\xF7\xCF\xB5\xCD\xB3"},  // 未知操作系统
      {10, 0, 10.0, "\xCE\xB4\xD6\xAA\xB2\xD9\xD7\xF7\xCF\xB5\xCD\xB3"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.facts.version = {c.major, c.minor};
    // Starting from -1 shows that the out-parameter is written in every row, also for 6.3 and
    // 10.0, which share one fallback name yet still report their own number.
    double version = -1;
    EXPECT_EQ(get_windows_version(fake.system, version), c.name) << c.major << "." << c.minor;
    EXPECT_DOUBLE_EQ(version, c.version);
  }
}

TEST(InvokeTaskbarVerb, RunsTheVerbNamedByTheShellLibrary) {
  FakePlatform fake;
  // The caption is looked up by module and string id. Its ampersand has to survive the lookup,
  // since the recorded verb is compared with it included.
  fake.shell.module_strings[{"shell32.dll", k_pin_verb_string}] = "Pin to Tas&kbar";
  fake.shell.module_strings[{"shell32.dll", k_unpin_verb_string}] = "Unpin from Tas&kbar";
  invoke_taskbar_verb(fake.shell, "C:\\App", "app.exe", true);
  // A trailing backslash must not be doubled and the file may lie in a subfolder: "C:\App\" and
  // "bin\tool.exe" give "C:\App\bin\tool.exe".
  invoke_taskbar_verb(fake.shell, "C:\\App\\", "bin\\tool.exe", false);
  ASSERT_EQ(fake.shell.verbs.size(), 2u);
  EXPECT_EQ(fake.shell.verbs[0],
            std::make_pair(std::string("C:\\App\\app.exe"), std::string("Pin to Tas&kbar")));
  EXPECT_EQ(fake.shell.verbs[1], std::make_pair(std::string("C:\\App\\bin\\tool.exe"),
                                                std::string("Unpin from Tas&kbar")));
}

TEST(InvokeTaskbarVerb, DoesNothingWithoutTheVerbCaption) {
  FakePlatform fake;  // no strings: a system without taskbar pinning
  invoke_taskbar_verb(fake.shell, "C:\\App", "app.exe", true);
  EXPECT_TRUE(fake.shell.verbs.empty());
}

TEST(QuickLaunchDir, PrefersTheNewerLayoutWhenItExists) {
  FakePlatform fake;
  fake.apply_facts();
  const std::string newer =
      "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch";
  // The newer folder does not exist yet, so this call must fall back to the older path. Creating
  // the folder afterwards changes the answer, which shows that the disk is looked at on each call.
  EXPECT_EQ(quick_launch_dir(fake.system, fake.files),
            "C:\\Users\\user\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch");
  ASSERT_TRUE(std::filesystem::create_directories(fake.host_path(newer)));
  EXPECT_EQ(quick_launch_dir(fake.system, fake.files), newer);
}

TEST(ListSubdirectories, ListsChildrenBeforeTheirParents) {
  FakePlatform fake;
  std::filesystem::create_directories(fake.host_path("C:\\T\\a\\b\\c"));
  fake.files.write_text("C:\\T\\a\\file.txt", "x");
  // Deepest first lets a caller remove the directories in list order, as no listed child is left
  // when its parent's turn comes. The file in a is not listed.
  EXPECT_EQ(list_subdirectories(fake.files, "C:\\T", true),
            (std::vector<std::string>{"C:\\T\\a\\b\\c", "C:\\T\\a\\b", "C:\\T\\a"}));
  EXPECT_EQ(list_subdirectories(fake.files, "C:\\T\\", false),
            (std::vector<std::string>{"C:\\T\\a"}));
  // A path without a drive gives an empty list, as does a missing directory; neither is an error.
  EXPECT_TRUE(list_subdirectories(fake.files, "T\\a", true).empty());
  EXPECT_TRUE(list_subdirectories(fake.files, "C:\\Missing", true).empty());
}

TEST(ListSubdirectories, ListsAJunctionButDoesNotEnterIt) {
  FakePlatform fake;
  std::filesystem::create_directories(fake.host_path("C:\\T\\link\\inside"));
  // The directory inside exists on disk, so only this attribute keeps it out of the list. A walk
  // that entered a junction could reach files outside the tree.
  fake.files.set_attributes("C:\\T\\link",
                            platform::k_attr_directory | platform::k_attr_reparse_point);
  EXPECT_EQ(list_subdirectories(fake.files, "C:\\T", true),
            (std::vector<std::string>{"C:\\T\\link"}));
}

TEST(IsDirectoryEmpty, CountsEveryEntryAndTakesMissingAsEmpty) {
  FakePlatform fake;
  std::filesystem::create_directories(fake.host_path("C:\\E\\empty"));
  std::filesystem::create_directories(fake.host_path("C:\\E\\sub\\x"));
  fake.files.write_text("C:\\E\\hidden\\h.txt", "x");
  fake.files.set_attributes("C:\\E\\hidden\\h.txt", platform::k_attr_hidden);
  EXPECT_TRUE(is_directory_empty(fake.files, "C:\\E\\empty"));
  EXPECT_TRUE(is_directory_empty(fake.files, "C:\\E\\missing"));
  EXPECT_FALSE(is_directory_empty(fake.files, "C:\\E\\sub"));
  EXPECT_FALSE(is_directory_empty(fake.files, "C:\\E\\hidden"));
}

}  // namespace
}  // namespace jev::uninstall
