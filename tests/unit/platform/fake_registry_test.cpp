// The fake registry: views as 32-bit and 64-bit Windows have them, names without case, GBK
// key names, recursive deletion, and the redirection calls the 64-bit scope relies on.
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace jev::platform::fake {
namespace {

// The data carries the terminating null as well, so sz("a") is the two bytes 61 00. Comparisons
// against sz(...) therefore check the terminator too.
RegValue sz(const std::string& text) {
  RegValue v;
  v.type = RegType::sz;
  v.data.assign(text.begin(), text.end());
  v.data.push_back(0);
  return v;
}

constexpr RegRoot k_hklm = RegRoot::local_machine;
constexpr RegRoot k_hkcu = RegRoot::current_user;
// The path starts below SOFTWARE, so each registry view keeps its own copy of it, and it is deep
// enough to have parent keys that must outlive its deletion.
const std::string k_uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App";

TEST(FakeRegistry, ThirtyTwoBitProcessOn64BitWindowsSeesTwoViewsOfSoftware) {
  FakePlatform fake;  // 64-bit Windows, 32-bit process
  Registry& reg = fake.registry;
  // The default view of a 32-bit process is the 32-bit one, so this one write must be found
  // through view_32 and be absent from view_64.
  ASSERT_TRUE(reg.write_value(k_hklm, k_uninstall, "DisplayName", sz("a"), RegView::default_view));
  EXPECT_TRUE(reg.read_value(k_hklm, k_uninstall, "DisplayName", RegView::view_32));
  EXPECT_FALSE(reg.read_value(k_hklm, k_uninstall, "DisplayName", RegView::view_64));
  // Through the 64-bit view the 32-bit half is an ordinary branch, with WOW6432Node inserted
  // directly after SOFTWARE. physical_key shows the same mapping for the whole path.
  EXPECT_TRUE(reg.key_exists(k_hklm, "SOFTWARE\\WOW6432Node\\Microsoft", RegView::view_64));
  EXPECT_EQ(fake.registry.physical_key(k_hklm, k_uninstall, RegView::view_32),
            "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App");

  // Same path and value name, other data. If the views shared storage, this would replace "a" and
  // the view_32 read at the end would return "b".
  ASSERT_TRUE(reg.write_value(k_hklm, k_uninstall, "DisplayName", sz("b"), RegView::view_64));
  EXPECT_EQ(reg.read_value(k_hklm, k_uninstall, "DisplayName", RegView::view_64)->data,
            sz("b").data);
  EXPECT_EQ(reg.read_value(k_hklm, k_uninstall, "DisplayName", RegView::view_32)->data,
            sz("a").data);

  // Keys outside HKLM\SOFTWARE are shared by both views.
  ASSERT_TRUE(reg.write_value(k_hkcu, "Software\\X", "v", sz("c"), RegView::view_64));
  EXPECT_TRUE(reg.read_value(k_hkcu, "Software\\X", "v", RegView::view_32));
  // The opposite direction to the pair above, written through view_32 and read through view_64,
  // and on a key of HKLM itself: only its SOFTWARE branch is split.
  ASSERT_TRUE(reg.write_value(k_hklm, "SYSTEM\\X", "v", sz("c"), RegView::view_32));
  EXPECT_TRUE(reg.read_value(k_hklm, "SYSTEM\\X", "v", RegView::view_64));
}

TEST(FakeRegistry, DefaultViewFollowsTheProcessAndOneViewOn32BitWindows) {
  FakePlatform fake;
  // The facts change after construction and without apply_facts(), so the registry has to consult
  // them when it is called instead of keeping a copy.
  fake.facts.is_64bit_process = true;
  Registry& reg = fake.registry;
  ASSERT_TRUE(reg.write_value(k_hklm, "Software\\A", "v", sz("x"), RegView::default_view));
  EXPECT_TRUE(reg.read_value(k_hklm, "Software\\A", "v", RegView::view_64));
  EXPECT_FALSE(reg.read_value(k_hklm, "Software\\A", "v", RegView::view_32));

  // With 32-bit Windows the view argument stops mattering: one write through view_64 is found
  // through the other two. The key name is new, so the value written above cannot satisfy these
  // reads.
  fake.facts.is_64bit_windows = false;
  fake.facts.is_64bit_process = false;
  ASSERT_TRUE(reg.write_value(k_hklm, "Software\\B", "v", sz("y"), RegView::view_64));
  EXPECT_TRUE(reg.read_value(k_hklm, "Software\\B", "v", RegView::view_32));
  EXPECT_TRUE(reg.read_value(k_hklm, "Software\\B", "v", RegView::default_view));
  EXPECT_FALSE(reg.key_exists(k_hklm, "Software\\WOW6432Node", RegView::view_64));
}

TEST(FakeRegistry, NamesIgnoreCaseButKeepTheirFirstSpelling) {
  FakePlatform fake;
  Registry& reg = fake.registry;
  ASSERT_TRUE(reg.write_value(k_hkcu, "Software\\MyApp\\Sub", "Path", sz("1"), RegView::view_64));
  // Names the key of the previous write in other case. Were case significant, MYAPP would become a
  // second key and the listing below would lack "other".
  ASSERT_TRUE(reg.write_value(k_hkcu, "SOFTWARE\\MYAPP\\other", "x", sz("2"), RegView::view_64));
  EXPECT_TRUE(reg.read_value(k_hkcu, "software\\myapp\\SUB", "PATH", RegView::view_64));
  // The order ignores case as well: "other" comes before "Sub", although "Sub" was written first
  // and a byte comparison would put S (53) before o (6F).
  EXPECT_EQ(reg.sub_keys(k_hkcu, "software\\myapp", RegView::view_64),
            (std::vector<std::string>{"other", "Sub"}));
  // A leading and a trailing backslash in a key path make no empty components.
  EXPECT_TRUE(reg.key_exists(k_hkcu, "\\Software\\MyApp\\", RegView::view_64));
  EXPECT_FALSE(reg.key_exists(k_hkcu, "Software\\Nope", RegView::view_64));
  EXPECT_FALSE(reg.read_value(k_hkcu, "Software\\MyApp\\Sub", "Nope", RegView::view_64));
}

TEST(FakeRegistry, GbkKeyNamesAreNotCutAtTrailBackslashes) {
  FakePlatform fake;
  Registry& reg = fake.registry;
  // The 5C follows the lead byte 81 and so belongs to the character. Splitting byte by byte would
  // make a key "x\x81" with a child "y", and the listing below would show only the first part.
  const std::string key = "Software\\x\x81\x5Cy";  // "x乗y": one key name
  ASSERT_TRUE(reg.write_value(k_hkcu, key, "\xD6\xD0", sz("v"), RegView::view_64));
  EXPECT_EQ(reg.sub_keys(k_hkcu, "Software", RegView::view_64),
            (std::vector<std::string>{"x\x81\x5Cy"}));
  EXPECT_TRUE(reg.read_value(k_hkcu, key, "\xD6\xD0", RegView::view_64));
}

TEST(FakeRegistry, DeletesValuesAndWholeKeys) {
  FakePlatform fake;
  Registry& reg = fake.registry;
  // Writing to the child creates the keys above it too, which gives delete_key a subtree to
  // remove.
  ASSERT_TRUE(reg.write_value(k_hklm, k_uninstall + "\\Deep", "v", sz("1"), RegView::view_64));
  // An empty value name addresses the default value of the key. Deleting it succeeds once; the
  // second attempt reports false because the value is gone.
  ASSERT_TRUE(reg.write_value(k_hklm, k_uninstall, "", sz("default"), RegView::view_64));
  EXPECT_TRUE(reg.delete_value(k_hklm, k_uninstall, "", RegView::view_64));
  EXPECT_FALSE(reg.delete_value(k_hklm, k_uninstall, "", RegView::view_64));
  // Nothing was written under WOW6432Node, so there is no such key to delete through this view,
  // and the 64-bit key has to survive the attempt.
  EXPECT_FALSE(reg.delete_key(k_hklm, k_uninstall, RegView::view_32));  // other view
  EXPECT_TRUE(reg.delete_key(k_hklm, k_uninstall, RegView::view_64));
  // Deletion takes the children along but stops at the named key: its parents stay.
  EXPECT_FALSE(reg.key_exists(k_hklm, k_uninstall + "\\Deep", RegView::view_64));
  EXPECT_TRUE(reg.key_exists(k_hklm, "SOFTWARE\\Microsoft", RegView::view_64));
  // An empty path means the root itself, which is refused.
  EXPECT_FALSE(reg.delete_key(k_hklm, "", RegView::view_64));

  ASSERT_TRUE(reg.write_value(k_hklm, k_uninstall, "v", sz("1"), RegView::view_32));
  EXPECT_TRUE(reg.delete_key(k_hklm, k_uninstall, RegView::view_32));
  EXPECT_FALSE(reg.key_exists(k_hklm, k_uninstall, RegView::view_32));
}

TEST(FakeRegistry, RedirectionAnswersAsTheSystemDoesUnlessScripted) {
  struct Case {
    bool windows_64;
    bool process_64;
    // nullopt lets the fake derive the answer from the two bitness facts; a value overrides them,
    // as in the last two cases.
    std::optional<bool> scripted;
    bool expected;
  };
  const Case cases[] = {
      {true, false, std::nullopt, true},    // WOW64: redirection exists
      {true, true, std::nullopt, false},    // 64-bit process: nothing to disable
      {false, false, std::nullopt, false},  // 32-bit Windows
      {true, false, false, false},         {true, true, true, true},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    fake.facts.is_64bit_windows = c.windows_64;
    fake.facts.is_64bit_process = c.process_64;
    fake.registry.disable_result = c.scripted;
    void* saved = nullptr;
    EXPECT_EQ(fake.registry.disable_fs_redirection(&saved), c.expected);
    EXPECT_EQ(fake.registry.redirection_disabled, c.expected);
    // Made only to be counted; its result does not matter. The counter goes up only for registry
    // calls between a successful disable and its revert.
    fake.registry.key_exists(k_hklm, "SOFTWARE", RegView::view_64);
    EXPECT_EQ(fake.registry.calls_while_disabled, c.expected ? 1 : 0);
    // Revert only follows a disable that succeeded, and gets the pointer that call stored in
    // `saved`.
    if (c.expected) {
      EXPECT_TRUE(fake.registry.revert_fs_redirection(saved));
    }
    EXPECT_FALSE(fake.registry.redirection_disabled);
    // A refused attempt counts as a call too, so the number is 1 in each case.
    EXPECT_EQ(fake.registry.disable_calls, 1);
  }
}

TEST(FakeRegistry, RegFilesAreImportedLikeRegedit) {
  FakePlatform fake;
  Registry& reg = fake.registry;
  // These two entries exist beforehand so that the deletions in the file have something to remove:
  // a key with a subkey, and a single value.
  reg.write_value(k_hkcu, "Software\\Old\\Sub", "v", sz("x"), RegView::view_64);
  reg.write_value(k_hkcu, "Software\\App", "gone", sz("x"), RegView::view_64);
  // GBK texts; "乗" has the trail byte 0x5C inside a quoted text.
  const std::string file =
      "REGEDIT4\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\App]\r\n"
      "\"Path\"=\"C:\\\\Program Files\\\\App\"\r\n"
      "@=\"\xD6\xD0\x81\x5C\"\r\n"
      "\"Count\"=dword:0000002a\r\n"
      "\"Bin\"=hex:01,02,\\\r\n  03\r\n"
      "\"Multi\"=hex(7):61,00,00\r\n"
      "; a comment\r\n"
      "[HKEY_CURRENT_USER\\Software\\Empty]\r\n"
      "[-HKEY_CURRENT_USER\\Software\\Old]\r\n"
      "[HKEY_CURRENT_USER\\Software\\App]\r\n"
      "\"gone\"=-\r\n";
  ASSERT_TRUE(fake.files.write_text("C:\\t\\JEV.reg", file));
  ASSERT_TRUE(fake.shell.import_reg_file("C:\\t\\JEV.reg"));
  const std::string app = "SOFTWARE\\App";
  // Doubled backslashes inside quoted text come out as single ones.
  EXPECT_EQ(reg.read_value(k_hklm, app, "Path", RegView::view_64)->data,
            sz("C:\\Program Files\\App").data);
  // The import lands in the 64-bit view, although the process of this fake is a 32-bit one.
  EXPECT_FALSE(reg.read_value(k_hklm, app, "Path", RegView::view_32));
  // "@" stands for the default value. The 5C just before the closing quote is a trail byte; read
  // as an escape it would swallow that quote.
  EXPECT_EQ(reg.read_value(k_hklm, app, "", RegView::view_64)->data, sz("\xD6\xD0\x81\x5C").data);
  // dword digits are hexadecimal and stored little-endian: 0000002a is 42, so the bytes are 2A 00
  // 00 00.
  EXPECT_EQ(reg.read_value(k_hklm, app, "Count", RegView::view_64)->data, (Bytes{42, 0, 0, 0}));
  // The hex list is continued by a backslash at the line end, so the indented 03 on the next line
  // is its third byte.
  auto bin = reg.read_value(k_hklm, app, "Bin", RegView::view_64);
  EXPECT_EQ(bin->type, RegType::binary);
  EXPECT_EQ(bin->data, (Bytes{1, 2, 3}));
  EXPECT_EQ(reg.read_value(k_hklm, app, "Multi", RegView::view_64)->type, RegType::multi_sz);
  // A section without values still creates its key.
  EXPECT_TRUE(reg.key_exists(k_hkcu, "Software\\Empty", RegView::view_64));
  // A minus before the key name deletes the key with its subkeys; "=-" after a value name, checked
  // next, deletes just that value.
  EXPECT_FALSE(reg.key_exists(k_hkcu, "Software\\Old", RegView::view_64));
  EXPECT_FALSE(reg.read_value(k_hkcu, "Software\\App", "gone", RegView::view_64));

  ASSERT_TRUE(fake.files.write_text("C:\\t\\bad.reg", "[HKEY_CURRENT_USER\\X]\r\n\"a\"=\"b\"\r\n"));
  EXPECT_FALSE(fake.shell.import_reg_file("C:\\t\\bad.reg"));  // no header: nothing applied
  EXPECT_FALSE(reg.key_exists(k_hkcu, "X", RegView::view_64));
  EXPECT_FALSE(fake.shell.import_reg_file("C:\\t\\missing.reg"));
}

}  // namespace
}  // namespace jev::platform::fake
