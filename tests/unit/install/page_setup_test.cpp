// Page set-up from the configuration: byte sizes, the install location (an earlier install in
// the 64-bit view first, GetReg(...)), the licence record and the text layout.
#include "install/page_setup.h"

#include <gtest/gtest.h>

#include "install/byte_size.h"
#include "install/install_texts.h"
#include "unit/install/wizard_fixture.h"

namespace jev::install {
namespace {

using platform::RegRoot;
using platform::RegType;
using platform::RegView;

// Checks how configuration values become what the wizard pages show. Sizes and locations are
// tested by direct calls, with the fake registry holding the earlier install. The page tests write
// data.ini into the fake file system, run the set-up and then read the form and the shared state,
// so the file has to be written before the set-up call.
TEST(FormatByteSize, UnitFollowsTheDigitCount) {
  // The unit follows the number of decimal digits, not the powers of 1024: 999 has three digits
  // and stays in bytes, while 1000 has four, is divided by 1024 and gives 0.98KB. Results are
  // rounded to two decimals and lose trailing zeros: 123456789 / 1048576 = 117.737... gives
  // 117.74MB, and 1536 gives 1.5KB.
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0B"},
      {999, "999B"},
      {1000, "0.98KB"},
      {1024, "1KB"},
      {1536, "1.5KB"},
      {1048576, "1MB"},
      {123456789, "117.74MB"},
      {1073741824, "1GB"},
      {5ll << 40, "5TB"},
      {(1ll << 40) + (1ll << 39), "1.5TB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(format_byte_size(bytes), text) << bytes;
  // With no decimals asked for, 0.98 rounds up to 1.
  EXPECT_EQ(format_byte_size(1000, 0), "1KB");
}

class PageSetupTest : public testing::WizardFixture, public ::testing::Test {
 protected:
  // Plants the location under the uninstall key of "App", the product name the tests look up; the
  // view decides which side of the registry holds it.
  void set_location(RegView view, const std::string& text) {
    std::string key = std::string(k_uninstall_key_prefix) + "App";
    fake.registry.write_value(RegRoot::local_machine, key, k_value_install_location,
                              {RegType::sz, platform::Bytes(text.begin(), text.end() + 1)}, view);
  }
  // Replaces the whole configuration, so a second call in one test starts from its own text alone.
  void write_config(const std::string& ini) {
    state.config_dir = "C:\\cfg\\";
    fake.files.write_text("C:\\cfg\\data.ini", ini);
  }
  std::string main_section() { return std::string("[") + k_section_main + "]\r\n"; }
};

// The 32-bit value is first found alone, which shows the fallback. It stays in place when the
// 64-bit value is added, so the second result is a real choice between two.
TEST_F(PageSetupTest, EarlierInstallLocationSixtyFourBitViewFirst) {
  set_location(RegView::view_32, "D:\\Old32");
  EXPECT_EQ(previous_install_location(platform, "App"), "D:\\Old32");
  set_location(RegView::view_64, "D:\\Old64");
  EXPECT_EQ(previous_install_location(platform, "App"), "D:\\Old64");
}

TEST_F(PageSetupTest, EarlierInstallLocationReadsTheSixtyFourBitViewInsideTheScope) {
  // The shipping 32-bit program on 64-bit Windows: redirection off around the 64-bit read.
  set_location(RegView::view_64, "D:\\Old64");
  EXPECT_EQ(previous_install_location(platform, "App"), "D:\\Old64");
  // One disable must be matched by one revert, or redirection would stay off for the rest of the
  // process. The single registry call in between shows that the scope covers just the 64-bit read.
  EXPECT_EQ(fake.registry.disable_calls, 1);
  EXPECT_EQ(fake.registry.revert_calls, 1);
  EXPECT_EQ(fake.registry.calls_while_disabled, 1);

  // When the scope cannot be entered the 64-bit view is not read: the process's own view is.
  set_location(RegView::view_32, "D:\\Old32");
  fake.registry.disable_result = false;
  EXPECT_EQ(previous_install_location(platform, "App"), "D:\\Old32");
  // Still 1 from the first lookup: the failed scope added no read, although the 64-bit value is
  // still present.
  EXPECT_EQ(fake.registry.calls_while_disabled, 1);
}

// There is no second view to reach here, so redirection is left untouched.
TEST_F(PageSetupTest, EarlierInstallLocationOnThirtyTwoBitWindowsUsesTheOnlyView) {
  fake.facts.is_64bit_windows = false;
  set_location(RegView::default_view, "D:\\Only");
  EXPECT_EQ(previous_install_location(platform, "App"), "D:\\Only");
  EXPECT_EQ(fake.registry.disable_calls, 0);
  EXPECT_EQ(fake.registry.revert_calls, 0);
}

// Inside the parentheses the first part is the root, the last part the value name and the rest the
// key: Software\Vendor and Dir. A value that is not there gives an empty text, while text without
// the GetReg form is returned unchanged.
TEST_F(PageSetupTest, InstallLocationFromGetReg) {
  fake.registry.write_value(RegRoot::current_user, "Software\\Vendor", "Dir",
                            {RegType::sz, platform::Bytes{'E', ':', '\\', 'X', 0}},
                            RegView::default_view);
  EXPECT_EQ(resolve_install_location(platform, "GetReg(HKEY_CURRENT_USER\\Software\\Vendor\\Dir)"),
            "E:\\X");
  EXPECT_EQ(resolve_install_location(platform, "GetReg(HKEY_LOCAL_MACHINE\\Software\\No\\Dir)"),
            "");
  EXPECT_EQ(resolve_install_location(platform, "GetReg(HKLM\\Software\\Vendor\\Dir)"), "");
  EXPECT_EQ(resolve_install_location(platform, "C:\\Program Files\\App"), "C:\\Program Files\\App");
  // Without the closing parenthesis the text is no GetReg call and comes back as written.
  EXPECT_EQ(resolve_install_location(platform, "GetReg(no end"), "GetReg(no end");
}

// The registry keeps D:\Old throughout; the "no" in the second configuration is what lets C:\New
// through.
TEST_F(PageSetupTest, EarlierInstallWinsUnlessTheSettingSaysOtherwise) {
  set_location(RegView::view_64, "D:\\Old");
  const std::string location = std::string(k_key_install_location) + "=C:\\New\r\n";
  write_config(main_section() + k_key_product_name + "=App\r\n" + location);
  setup_install_pages(context);
  EXPECT_EQ(state.install_path, "D:\\Old");
  EXPECT_EQ(form().caption(ui::k_path_edit), "D:\\Old");
  write_config(main_section() + k_key_product_name + "=App\r\n" + location + k_key_prefer_previous +
               "=no\r\n");
  setup_install_pages(context);
  EXPECT_EQ(state.install_path, "C:\\New");
}

// The notice of the custom page says where the install directory came from.
TEST_F(PageSetupTest, NoticeOfTheCustomPageFollowsTheInstallDirectory) {
  const std::string config = main_section() + k_key_product_name + "=App\r\n" +
                             k_key_install_location + "=C:\\New\r\n[" + k_section_ml +
                             "]\r\nfb=s\r\n";
  write_config(config);
  setup_install_pages(context);
  const std::string fresh = form().caption(ui::k_notice_label);
  EXPECT_NE(state.ml_settings[2], k_fullwidth_bang) << "no earlier install: not shown";
  set_location(RegView::view_64, "D:\\Old");
  setup_install_pages(context);
  EXPECT_EQ(state.ml_settings[2], k_fullwidth_bang);
  const std::string previous = form().caption(ui::k_notice_label);
  EXPECT_NE(previous.find("\xD4\xAD\xC0\xB4"), std::string::npos);  // 原来: the earlier folder
  EXPECT_NE(fresh.find("\xE4\xAF\xC0\xC0"), std::string::npos);     // 浏览: choose one
}

// The same calls as in the next test, with different record content: the licence comes out empty,
// and both agreement controls go to x 999 instead of 25 and 129.
TEST_F(PageSetupTest, EmptyReadmePlaceholderHidesTheAgreement) {
  const std::string readme = k_record_readme;
  write_config(main_section() + readme + "\x01\x01\x02\x03" + readme + "end");
  setup_install_pages(context);
  apply_interface_pictures(context, "");
  EXPECT_EQ(state.license_text, "");
  EXPECT_EQ(form().place(ui::k_licence_box).x, 999);
  EXPECT_EQ(form().place(ui::k_licence_link).x, 999);
  EXPECT_TRUE(form().checked(ui::k_licence_box));  // nothing to agree to
  EXPECT_EQ(form().caption(ui::k_licence_edit), "");
}

TEST_F(PageSetupTest, LicenceTextIsShownAndTheAgreementPlaced) {
  const std::string readme = k_record_readme;
  write_config(main_section() + readme + "\x01Terms" + readme + "end");
  setup_install_pages(context);
  apply_interface_pictures(context, "");
  // The byte in front of the text belongs to the record and is not shown.
  EXPECT_EQ(form().caption(ui::k_licence_edit), "Terms");
  EXPECT_EQ(form().place(ui::k_licence_box).x, 25);
  EXPECT_EQ(form().place(ui::k_licence_link).x, 129);
  EXPECT_FALSE(form().checked(ui::k_licence_box));
}

// Fields are separated by "$,". The third field holds the info texts, themselves split at the two
// bytes before the comma, and its placeholders are filled in; with two texts given, the third
// entry stays empty.
TEST_F(PageSetupTest, TextLayoutFillsInfoTexts) {
  apply_text_layout(context,
                    "10$,20$,A %ProductName%\xA3\xA4,B %Version%$,12$,"
                    "\xB7\xA2\xB9\xE2$,3$,255");
  EXPECT_EQ(state.info_texts[0], "A App");
  EXPECT_EQ(state.info_texts[1], "B 1.0");
  EXPECT_EQ(state.info_texts[2], "");
  EXPECT_EQ(form().place(ui::k_info_label).x, 10);
  EXPECT_EQ(form().place(ui::k_info_label).y, 20);
  // A fresh fixture, so no text from the first layout can remain. This layout has six fields where
  // the first has seven, and no text is taken from it.
  testing::WizardFixture short_layout;
  apply_text_layout(short_layout.context, "1$,2$,text$,4$,5$,6");
  EXPECT_EQ(short_layout.state.info_texts[0], "");
}

}  // namespace
}  // namespace jev::install
