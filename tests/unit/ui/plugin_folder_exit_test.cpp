// The plug-in folder at the uninstaller's end: made at start-up whether or not a plug-in is
// loaded, it goes when it is empty and stays with what a plug-in left in it.
#include <gtest/gtest.h>

#include "ui/main_form.h"
#include "unit/ui/ui_fixture.h"

namespace jev::ui {
namespace {

TEST(PluginFolderExitTest, AnEmptyPluginFolderGoesAtTheUninstallersEnd) {
  struct Case {
    const char* what;
    bool folder;
    bool plugin;
  };
  const Case cases[] = {
      {"empty folder", true, false},
      {"a plug-in in it", true, true},
      {"no folder", false, false},
  };
  for (const Case& c : cases) {
    testing::MainFormFixture t;
    const std::string folder = t.fake.files.temp_folder() + "jev_dll";
    if (c.folder) {
      ASSERT_TRUE(t.fake.files.make_directories(folder));
    }
    if (c.plugin) {
      ASSERT_TRUE(t.fake.files.write_text(folder + "\\0123.dll", "MZ"));
    }
    EXPECT_THROW(t.main.exit_uninstaller(0), platform::fake::ProcessExit) << c.what;
    EXPECT_EQ(t.fake.files.is_directory(folder), c.plugin) << c.what;
    EXPECT_EQ(t.fake.files.exists(folder + "\\0123.dll"), c.plugin) << c.what;
  }
}

}  // namespace
}  // namespace jev::ui
