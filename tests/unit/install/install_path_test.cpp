// check_install_path over the fake platform: the folders the system names (and those above
// them) are refused while drive roots and folders below them are fine, and a folder that holds
// another product's uninstaller, or one that cannot be read, is refused unless it is this
// product's (an upgrade). A background install refuses without a message and ends with 5.
#include "install/install_path.h"

#include <gtest/gtest.h>

#include <string>

#include "common/exit_codes.h"
#include "install/install_sequence.h"
#include "install/install_texts.h"
#include "package/markers.h"
#include "package/section_writer.h"
#include "uninstall/uninstall_settings.h"
#include "unit/install/wizard_fixture.h"

namespace jev::install {
namespace {

using testing::WizardFixture;

// An uninst.dat whose settings name `product`.
std::string uninst_dat_of(const std::string& product) {
  const std::string settings = "[" + std::string(uninstall::k_section_uninstall) + "]\r\n" +
                               std::string(uninstall::k_key_product_name) + "=" + product + "\r\n";
  return "{MZ image" +
         package::frame_section(package::k_uninst_ini_start, package::k_uninst_ini_end, settings) +
         package::frame_section(package::k_tag_start, package::k_tag_end, "jev-2");
}

TEST(InstallPathTest, SystemFoldersAndThoseAboveThemAreRefused) {
  struct Case {
    const char* path;
    bool accepted;
  };
  const Case cases[] = {
      {"C:\\Users\\user", false},
      {"C:\\Users\\user\\Documents", false},
      {"c:\\users\\USER\\music", false},
      {"C:\\Users\\user\\Downloads\\", false},
      {"C:\\Users\\user\\Saved Games", false},
      {"C:\\Users\\user\\Desktop", false},
      {"C:\\Windows", false},
      {"C:/windows/System32", false},
      {"C:\\Program Files", false},
      {"C:\\Program Files (x86)", false},
      {"C:\\ProgramData", false},
      {"C:\\Users\\user\\AppData\\Local\\Temp", false},
      {"C:\\Users", false},
      {"C:\\Users\\user\\AppData", false},
      {"C:\\App\\..\\Windows", false},
      {"C:\\App\\.", false},
      {"C:\\Program Files\\App", true},
      {"C:\\Users\\user\\Games\\X", true},
      {"C:\\Users\\user\\Documents\\My App", true},
      {"C:\\Windows2", true},
      {"C:", true},
      {"D:", true},
      {"D:\\", true},
      {"\\\\server\\share", true},
      {"\\\\server\\share\\App", true},
  };
  for (const Case& c : cases) {
    WizardFixture w;
    EXPECT_EQ(check_install_path(w.context, c.path), c.accepted) << c.path;
    if (c.accepted) {
      EXPECT_TRUE(w.fake.interaction.message_boxes.empty()) << c.path;
    } else {
      ASSERT_EQ(w.fake.interaction.message_boxes.size(), 1u) << c.path;
      EXPECT_EQ(w.fake.interaction.message_boxes[0].text, k_text_path_wrong) << c.path;
    }
  }
}

TEST(InstallPathTest, AnotherProductsUninstallerRefusesTheFolder) {
  struct Case {
    const char* what;
    std::string data_file;  // C:\App\uninst.dat; empty for none
    int generate_uninstaller;
    bool accepted;
    const char* said;  // what the message names
  };
  const Case cases[] = {
      {"no uninstaller there", "", 1, true, nullptr},
      {"this product (an upgrade)", uninst_dat_of("App"), 1, true, nullptr},
      {"this product, other letter case", uninst_dat_of("APP"), 1, true, nullptr},
      {"another product", uninst_dat_of("Other Tool"), 1, false, "Other Tool"},
      {"unreadable settings", "{MZ image only", 1, false, "uninst.dat"},
      {"empty file", "", 1, false, "uninst.dat"},
      // A package without uninstaller never touches the other one (an add-on, a patch).
      {"another product, no uninstaller made", uninst_dat_of("Other Tool"), 0, true, nullptr},
  };
  for (const Case& c : cases) {
    WizardFixture w;
    w.state.generate_uninstaller = c.generate_uninstaller;
    if (!c.data_file.empty() || c.said) {
      ASSERT_TRUE(w.fake.files.write_text("C:\\App\\uninst.dat", c.data_file));
    }
    EXPECT_EQ(check_install_path(w.context, "C:\\App"), c.accepted) << c.what;
    if (c.accepted) {
      EXPECT_TRUE(w.fake.interaction.message_boxes.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(w.fake.interaction.message_boxes.size(), 1u) << c.what;
    EXPECT_NE(w.fake.interaction.message_boxes[0].text.find(c.said), std::string::npos) << c.what;
  }
}

// The browse button checks where the files would go: a system folder picked with the sub-folder
// added is fine, picked without it is refused and leaves the edit box alone.
TEST(InstallPathTest, BrowsingChecksTheFolderWithItsSubFolder) {
  struct Case {
    const char* picked;
    bool append;
    const char* edit_box;  // afterwards
  };
  const Case cases[] = {
      {"C:\\Program Files\\", true, "C:\\Program Files\\App"},
      {"C:\\Program Files\\", false, "C:\\App"},
      {"D:\\", false, "D:"},
      {"D:\\Games", true, "D:\\Games\\App"},
  };
  for (const Case& c : cases) {
    WizardFixture w;
    w.state.auto_append_folder = c.append;
    w.state.browse_append_text = "App";
    w.fake.shell.browse_answers.push_back(c.picked);
    on_browse_clicked(w.context);
    EXPECT_EQ(w.form().caption(ui::k_path_edit), c.edit_box) << c.picked << " " << c.append;
  }
}

TEST(InstallPathTest, ABackgroundInstallRefusesSilentlyWithFive) {
  const auto documents = [](WizardFixture& w) {
    w.form().set_caption(ui::k_path_edit, "C:\\Users\\user\\Documents");
  };
  const auto other_product = [](WizardFixture& w) {
    ASSERT_TRUE(w.fake.files.write_text("C:\\App\\uninst.dat", uninst_dat_of("Other")));
  };
  for (const auto& set_up : {+documents, +other_product}) {
    WizardFixture w;
    w.state.install_mode = k_mode_background;
    w.state.generate_uninstaller = 1;
    set_up(w);
    w.run([&w] { on_install_clicked(w.context); });
    EXPECT_EQ(w.exit_code, common::k_exit_cannot_start);
    EXPECT_TRUE(w.fake.interaction.message_boxes.empty());
    EXPECT_TRUE(w.library.command_lines.empty());
  }
}

}  // namespace
}  // namespace jev::install
