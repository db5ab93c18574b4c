// The registration steps over the fake platform: the uninstall key and its values, the
// registry items with their stored bytes and views, the substitutions, .reg imports, the
// removal list with its views and kinds, and the journal that undoes every value write.
#include "uninstall/registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/keyed_record.h"
#include "platform/fake/fake_platform.h"

namespace jev::uninstall {
namespace {

using platform::Bytes;
using platform::RegRoot;
using platform::RegType;
using platform::RegView;
using platform::fake::FakePlatform;

// Value of an item's removal field. An item that is otherwise written or imported lands in the
// removal list when it carries these bytes and stays out when the field is empty.
const std::string k_true = "\xD5\xE6";  // 真
// Takes the value name's place in the removal list when an item has no name, so a line still ends
// in key, backslash and a name part.
const std::string k_placeholder = "\x01\x02\x03";
// The last part is the product name set by the fixture. The path has no WOW6432Node in it: the
// view passed with it decides which physical key is meant.
const std::string k_app_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App";

// All six fields are strings and the tests fill them by position, so a changed order would still
// compile and quietly swap meanings.
struct Item {
  std::string path, type, data, removal, name, view;
};

// Builds the stored form of the items: a "num" record, then six records per item whose keys end in
// the item's number, counted from 1. Two items give num 2, REGpath1 to REGws1 and REGpath2 to
// REGws2. A non-empty count replaces the real size, which lets a test store a number that does not
// fit the items.
Bytes records_of(const std::vector<Item>& items, std::string count = "") {
  std::string buffer;
  common::set_record(buffer, "num", count.empty() ? std::to_string(items.size()) : count);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    common::set_record(buffer, "REGpath" + n, items[i].path);
    common::set_record(buffer, "REGtype" + n, items[i].type);
    common::set_record(buffer, "REGdata" + n, items[i].data);
    common::set_record(buffer, "REGoff" + n, items[i].removal);
    common::set_record(buffer, "REGname" + n, items[i].name);
    common::set_record(buffer, "REGws" + n, items[i].view);
  }
  // Copied by range and not as a C string, because the data of a REG_BINARY item may hold a 0x00.
  return Bytes(buffer.begin(), buffer.end());
}

// Adds no terminator. A test that expects REG_SZ data passes a std::string with '\0' appended; a
// plain literal would be cut at its first zero.
Bytes bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Each test gets a fresh registry, file system and state, fills in the state, runs the steps
// through register_all and then reads the fake registry or the lists left in the state.
class RegistrationTest : public ::testing::Test {
 protected:
  RegistrationTest() {
    fake.apply_facts();
    state.install_path = "C:\\Program Files\\App";
    state.product_name = "App";
    state.product_version = "1.2";
    state.company_name = "Maker";
    state.main_program_name = "app.exe";
    state.generate_uninstaller = 1;
  }

  // The default view suits HKEY_CURRENT_USER\Software, which both views share. Under
  // HKEY_LOCAL_MACHINE\SOFTWARE the views differ, so tests there name the one they mean.
  std::optional<platform::RegValue> value(RegRoot root, const std::string& key,
                                          const std::string& name,
                                          RegView view = RegView::view_64) {
    return fake.registry.read_value(root, key, name, view);
  }
  // Reads from the uninstall entry in the 32-bit view. An absent value and one of another type
  // both give nullopt, so a comparison with a string checks the type too. The stored terminator
  // stays in the result, which is why expected texts end in '\0'.
  std::optional<std::string> text(const std::string& name) {
    auto v = value(RegRoot::local_machine, k_app_key, name, RegView::view_32);
    if (!v || v->type != RegType::sz) return std::nullopt;
    return std::string(v->data.begin(), v->data.end());
  }

  // Both registration steps, in the install's order (items, then the entry).
  void register_all(RegistryJournal* journal = nullptr) {
    // Callers here leave the journal null, so nothing is recorded for undoing. The journal test
    // calls the two steps itself, as it needs another platform.
    write_registry_items(state, platform, journal);
    write_uninstall_entry(state, platform, journal);
  }

  // Must stay declared before platform, which is made from it during member initialisation.
  FakePlatform fake;
  platform::Platform platform = fake.platform();
  config::State state;
};

TEST_F(RegistrationTest, UninstallKeyHoldsTheEntryOfTheListOfPrograms) {
  // The text that follows the quoted uninstaller path in QuietUninstallString; without it that
  // value is not written.
  state.switch_texts[2] = "-hp";
  // The size estimate is worked out from these lengths: 3000 + 2 = 3002 bytes, which is 2.93 KiB
  // and gives 3. app.exe is listed twice but counts once, since twice would be 6002 bytes and give
  // 6. gone.txt is listed but does not exist, so it adds nothing.
  fake.files.write_text("C:\\Program Files\\App\\app.exe", std::string(3000, 'x'));
  fake.files.write_text("C:\\Program Files\\App\\b.txt", "12");
  state.extracted_files_log =
      "C:\\Program Files\\App\\app.exe\r\nC:\\Program Files\\App\\b.txt\r\n"
      "C:\\Program Files\\App\\app.exe\r\nC:\\Program Files\\App\\gone.txt\r\n"
      // The uninstaller's own files, listed by the time the entry is written: not counted.
      "C:\\Program Files\\App\\uninst.dat\r\nC:\\Program Files\\App\\uninst.exe\r\n";
  // Large enough to show in the result if they were counted: 3002 + 9000 + 2000 = 14002 bytes
  // would give 14 and not 3.
  fake.files.write_text("C:\\Program Files\\App\\uninst.dat", std::string(9000, 'd'));
  fake.files.write_text("C:\\Program Files\\App\\uninst.exe", std::string(2000, 'e'));
  register_all();

  // A 32-bit process writes the default view: WOW6432Node on 64-bit Windows.
  const std::string q = "\"C:\\Program Files\\App\\uninst.exe\"";
  // The stored data is compared whole, terminator included. DisplayName joins product name and
  // version with a space, and DisplayIcon joins the install path and the main program.
  const std::pair<const char*, std::string> texts[] = {
      {"DisplayIcon", std::string("C:\\Program Files\\App\\app.exe") + '\0'},
      {"DisplayName", std::string("App 1.2") + '\0'},
      {"DisplayVersion", std::string("1.2") + '\0'},
      {"UninstallString", q + '\0'},
      {"InstallLocation", std::string("C:\\Program Files\\App") + '\0'},
      {"Publisher", std::string("Maker") + '\0'},
      {"InstallDate", std::string("20260309") + '\0'},
      {"QuietUninstallString", q + " -hp" + '\0'},
  };
  for (const auto& [name, expected] : texts) EXPECT_EQ(text(name), expected) << name;
  // Shows that the 32-bit view used by the reads above really leads to the redirected key.
  EXPECT_EQ(fake.registry.physical_key(RegRoot::local_machine, k_app_key, RegView::view_32),
            "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\App");
  // A REG_DWORD is held as four bytes, lowest first, so 3 is {3, 0, 0, 0}.
  const std::pair<const char*, Bytes> dwords[] = {
      {"EstimatedSize", {3, 0, 0, 0}},  // 3002 bytes, rounded up to KiB
      {"NoModify", {1, 0, 0, 0}},
      {"NoRepair", {1, 0, 0, 0}},
  };
  for (const auto& [name, expected] : dwords) {
    auto v = value(RegRoot::local_machine, k_app_key, name, RegView::view_32);
    // An assertion and not an expectation, because the next lines dereference the value.
    ASSERT_TRUE(v) << name;
    EXPECT_EQ(v->type, RegType::dword) << name;
    EXPECT_EQ(v->data, expected) << name;
  }
}

TEST_F(RegistrationTest, UninstallKeyFollowsTheConfiguredView) {
  state.registry_view = 64;
  register_all();
  // Both views are read: the entry has to be in the configured one and must not be left in the
  // other as well.
  EXPECT_TRUE(value(RegRoot::local_machine, k_app_key, "DisplayName", RegView::view_64));
  EXPECT_FALSE(value(RegRoot::local_machine, k_app_key, "DisplayName", RegView::view_32));
  EXPECT_FALSE(text("QuietUninstallString")) << "no background switch configured";
}

TEST_F(RegistrationTest, WithoutProductNameNoValueLandsInTheListsOwnKey) {
  // With an empty name the key path would end at the list itself, and the values would land in the
  // key that holds the entries of all programs.
  state.product_name.clear();
  register_all();
  const std::string list = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  EXPECT_FALSE(value(RegRoot::local_machine, list, "DisplayName", RegView::view_32));
  EXPECT_FALSE(value(RegRoot::local_machine, list, "UninstallString", RegView::view_32));
}

TEST_F(RegistrationTest, WithoutUninstallerOnlyTheItemsAreWritten) {
  state.generate_uninstaller = 0;
  // The item is marked for removal, yet the removal list is expected to stay empty, as no
  // uninstaller is made that could use it.
  state.registry_data =
      records_of({{"HKEY_CURRENT_USER\\Software\\App", "REG_SZ", "x", k_true, "V", ""}});
  register_all();
  EXPECT_FALSE(fake.registry.key_exists(RegRoot::local_machine, k_app_key, RegView::view_32));
  EXPECT_FALSE(fake.registry.key_exists(RegRoot::local_machine, k_app_key, RegView::view_64));
  EXPECT_TRUE(value(RegRoot::current_user, "Software\\App", "V"));
  EXPECT_EQ(state.registry_removal_list, "");
}

TEST_F(RegistrationTest, EachTypeStoresItsBytes) {
  // Pairs an item as configured with the key, name, type and exact bytes expected in the registry.
  struct Case {
    Item item;
    std::string key, name;
    RegType type;
    Bytes stored;
  };
  // REG_SZ gains a terminator, so an empty text is stored as one zero byte. REG_DWORD is read as
  // unsigned decimal: 123 is 0x7B, 4294967295 fills all four bytes, and text that is no number
  // gives 0. REG_BINARY gains a zero byte too, so three bytes of data are stored as four.
  const Case cases[] = {
      {{"HKEY_CURRENT_USER\\Software\\App", "REG_SZ", "abc", "", "S", ""},
       "Software\\App",
       "S",
       RegType::sz,
       {'a', 'b', 'c', 0}},
      {{"HKEY_CURRENT_USER\\Software\\App", "REG_SZ", "", "", "Empty", ""},
       "Software\\App",
       "Empty",
       RegType::sz,
       {0}},
      {{"HKEY_CURRENT_USER\\Software\\App", "REG_DWORD", "123", "", "D", ""},
       "Software\\App",
       "D",
       RegType::dword,
       {0x7B, 0, 0, 0}},
      {{"HKEY_CURRENT_USER\\Software\\App", "REG_DWORD", "4294967295", "", "Max", ""},
       "Software\\App",
       "Max",
       RegType::dword,
       {0xFF, 0xFF, 0xFF, 0xFF}},
      {{"HKEY_CURRENT_USER\\Software\\App", "REG_DWORD", "many", "", "NaN", ""},
       "Software\\App",
       "NaN",
       RegType::dword,
       {0, 0, 0, 0}},
      {{"HKEY_CURRENT_USER\\Software\\App", "REG_BINARY", std::string("\x01\x00\xFF", 3), "", "B",
        ""},
       "Software\\App",
       "B",
       RegType::binary,
       {0x01, 0x00, 0xFF, 0x00}},
      // The placeholder as name: the key's default value.
      {{"HKEY_CURRENT_USER\\Software\\App", "REG_SZ", "default", "", "", ""},
       "Software\\App",
       "",
       RegType::sz,
       {'d', 'e', 'f', 'a', 'u', 'l', 't', 0}},
      // A trailing backslash on the key path names the same key.
      {{"HKEY_CURRENT_USER\\Software\\Trail\\", "REG_SZ", "t", "", "T", ""},
       "Software\\Trail",
       "T",
       RegType::sz,
       {'t', 0}},
  };
  // All cases go through a single run. That works because no two of them share both key and name,
  // so none overwrites another.
  std::vector<Item> items;
  for (const Case& c : cases) items.push_back(c.item);
  state.registry_data = records_of(items);
  register_all();
  for (const Case& c : cases) {
    auto v = value(RegRoot::current_user, c.key, c.name);
    ASSERT_TRUE(v) << c.name;
    EXPECT_EQ(v->type, c.type) << c.name;
    EXPECT_EQ(v->data, c.stored) << c.name;
  }
}

TEST_F(RegistrationTest, ItemViewSelectsThe64BitViewOn64BitWindowsOnly) {
  // HKEY_LOCAL_MACHINE\SOFTWARE is used because it is redirected. In a key shared by both views, a
  // value written to the wrong one would go unnoticed.
  state.registry_data = records_of({
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\App", "REG_SZ", "64", "", "Wide", "64"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\App", "REG_SZ", "32", "", "Narrow", "32"},
  });
  register_all();
  EXPECT_TRUE(value(RegRoot::local_machine, "SOFTWARE\\App", "Wide", RegView::view_64));
  EXPECT_FALSE(value(RegRoot::local_machine, "SOFTWARE\\App", "Wide", RegView::view_32));
  EXPECT_TRUE(value(RegRoot::local_machine, "SOFTWARE\\App", "Narrow", RegView::view_32));
  EXPECT_FALSE(value(RegRoot::local_machine, "SOFTWARE\\App", "Narrow", RegView::view_64));
  // Only the item with view 64 turns redirection off, and it has to be turned on again once for
  // that.
  EXPECT_EQ(fake.registry.revert_calls, 1);
}

TEST_F(RegistrationTest, ItemIn64BitViewIsNotWrittenWhenTheScopeFails) {
  // Makes turning redirection off fail. The item is then dropped, not written to the 32-bit view
  // instead.
  fake.registry.disable_result = false;
  state.registry_data =
      records_of({{"HKEY_CURRENT_USER\\Software\\App", "REG_SZ", "x", "", "V", "64"}});
  register_all();
  EXPECT_FALSE(value(RegRoot::current_user, "Software\\App", "V"));
}

TEST_F(RegistrationTest, On32BitWindowsTheView64IsIgnored) {
  fake.facts.is_64bit_windows = false;
  // The constructor has already applied the facts, so a later change to them has to be applied
  // again.
  fake.apply_facts();
  state.registry_data =
      records_of({{"HKEY_LOCAL_MACHINE\\SOFTWARE\\App", "REG_SZ", "x", "", "V", "64"}});
  register_all();
  EXPECT_TRUE(value(RegRoot::local_machine, "SOFTWARE\\App", "V", RegView::default_view));
  // There is a single view here, so redirection must not be touched at all.
  EXPECT_EQ(fake.registry.disable_calls, 0);
}

TEST_F(RegistrationTest, SubstitutionsRunQuotedFormFirst) {
  // The quoted form contains the plain one. If the plain form were replaced first,
  // QFT(%InstallPath%) would turn into QFT(C:\Program Files\App) and no longer match. Only the
  // path inside QFT gets doubled backslashes, as .reg strings need; the text behind it stays as it
  // is.
  EXPECT_EQ(substitute_install_path("a=QFT(%InstallPath%)\\x b=%InstallPath%\\y",
                                    "C:\\Program Files\\App"),
            "a=C:\\\\Program Files\\\\App\\x b=C:\\Program Files\\App\\y");
  state.registry_data = records_of(
      {{"HKEY_CURRENT_USER\\Software\\App", "REG_SZ", "%InstallPath%\\app.exe", "", "Path", ""}});
  register_all();
  EXPECT_EQ(value(RegRoot::current_user, "Software\\App", "Path")->data,
            bytes(std::string("C:\\Program Files\\App\\app.exe") + '\0'));
  // The replaced text is also written back into the state's records, so whoever reads them later
  // sees the real path and not the variable.
  const std::string rewritten(state.registry_data.begin(), state.registry_data.end());
  EXPECT_EQ(common::get_record(rewritten, "REGdata1"), "C:\\Program Files\\App\\app.exe");
}

TEST_F(RegistrationTest, RegFilesAreImportedOneAtATimeAndRemoved) {
  const std::string first =
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\First]\r\n\"Dir\"=\"QFT(%InstallPath%)\"\r\n";
  const std::string second =
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Second]\r\n\"N\"=dword:00000002\r\n";
  // Only the first item is marked for removal. The third has no key path and its text is no .reg
  // file, yet it is still handed to the import.
  state.registry_data = records_of({
      {"HKEY_CURRENT_USER\\Software\\First", "file", first, k_true, "", ""},
      {"HKEY_CURRENT_USER\\Software\\Second", "file", second, "", "", ""},
      {"", "file", "not a reg file", "", "", ""},
  });
  std::vector<std::string> seen;
  // The file has to be read inside the handler, as it is gone once the step has ended.
  fake.shell.import_handler = [&](const std::string& path) {
    seen.push_back(fake.files.read_text(path).value_or("<missing>"));
    return true;
  };
  register_all();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0].find("C:\\\\Program Files\\\\App"), std::string::npos) << seen[0];
  EXPECT_EQ(seen[1], second);
  EXPECT_EQ(seen[2], "not a reg file");
  EXPECT_FALSE(fake.files.exists(fake.files.temp_folder() + "JEV.reg"));
  EXPECT_EQ(state.registry_removal_list,
            "HKEY_CURRENT_USER\\Software\\First\\" + k_placeholder + "\r\n");
}

TEST_F(RegistrationTest, RegFileReachesTheRegistryThroughTheImport) {
  state.registry_data = records_of({{"", "file",
                                     "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Imp]\r\n"
                                     "\"Dir\"=\"QFT(%InstallPath%)\"\r\n",
                                     "", "", ""}});
  // No import handler is set, so the fake imports the text itself. The doubled backslashes written
  // by QFT come back as single ones in the stored value.
  register_all();
  EXPECT_EQ(value(RegRoot::current_user, "Software\\Imp", "Dir")->data,
            bytes(std::string("C:\\Program Files\\App") + '\0'));
}

TEST_F(RegistrationTest, RemovalListNamesTheMarkedItemsInOrderWithTheirViews) {
  state.registry_data = records_of({
      {"HKEY_CURRENT_USER\\Software\\App", "REG_SZ", "1", k_true, "One", "32"},
      {"HKEY_CURRENT_USER\\Software\\App", "REG_SZ", "2", "", "Kept", "64"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\App", "REG_DWORD", "3", k_true, "", "64"},
      // Neither a known root nor a known type: skipped, not listed.
      {"HKCU\\Software\\App", "REG_SZ", "4", k_true, "Rootless", "64"},
      {"HKEY_CURRENT_USER\\Software\\App", "REG_QWORD", "5", k_true, "Typeless", "64"},
      {"HKEY_CURRENT_USER\\Software\\App", "", "6", k_true, "NoType", ""},
      {"HKEY_CURRENT_USER\\Software\\App", "file", "", k_true, "Imported", "64"},
  });
  register_all();
  EXPECT_EQ(state.registry_removal_list,
            "HKEY_CURRENT_USER\\Software\\App\\One\r\n"
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\App\\" +
                k_placeholder +
                "\r\n"
                "HKEY_CURRENT_USER\\Software\\App\\Imported\r\n");
  // The views and kinds have one line for each line of the removal list, so line numbers tie the
  // three together. A blank line keeps the place of an item outside the 64-bit view; dropping it
  // would shift the later ones.
  EXPECT_EQ(state.registry_removal_views, "\r\n64\r\n64\r\n");
  // Both value items made their keys; the import's key is the import's own business.
  EXPECT_EQ(state.registry_removal_kinds, "key\r\nkey\r\n\r\n");
  EXPECT_FALSE(value(RegRoot::current_user, "Software\\App", "Typeless"));
  EXPECT_FALSE(value(RegRoot::current_user, "Software\\App", "NoType"));
  EXPECT_FALSE(
      fake.registry.key_exists(RegRoot::current_user, "Software\\App\\Rootless", RegView::view_64));
}

TEST_F(RegistrationTest, FlaggedItemInAKeyThatExistedIsAValueOnly) {
  // Creates the Vendor key before the install, so the first item finds it there and must not claim
  // it.
  fake.registry.write_value(RegRoot::current_user, "Software\\Vendor", "Other",
                            {RegType::sz, bytes("o")}, RegView::view_64);
  state.registry_data = records_of({
      {"HKEY_CURRENT_USER\\Software\\Vendor", "REG_SZ", "s", k_true, "Settings", ""},
      {"HKEY_CURRENT_USER\\Software\\Vendor\\New", "REG_SZ", "n", k_true, "V", ""},
      {"HKEY_CURRENT_USER\\Software\\Vendor\\New", "REG_SZ", "m", k_true, "W", ""},
  });
  register_all();
  // Settings went into a key that was there, so its line is blank. V made the key New and is
  // marked "key". W found New already made by V, so its line is blank again.
  EXPECT_EQ(state.registry_removal_kinds, "\r\nkey\r\n\r\n");
}

// Every value write of both steps is undone by the journal: values that were there get their
// data back, new values and the keys the install made go, the rest of the registry stays.
TEST_F(RegistrationTest, JournalPutsTheRegistryBackAsItWas) {
  // Runs once on a machine without the product and once over an earlier install. Each round has
  // its own platform, so the second does not start from the registry of the first.
  for (const bool earlier_install : {false, true}) {
    FakePlatform other;
    other.apply_facts();
    platform::Platform p = other.platform();
    const auto put = [&](RegRoot root, const std::string& key, const std::string& name,
                         const std::string& data, RegView view) {
      other.registry.write_value(root, key, name, {RegType::sz, bytes(data)}, view);
    };
    put(RegRoot::current_user, "Software\\Vendor", "Settings", "user's", RegView::view_64);
    put(RegRoot::current_user, "Software\\Vendor", "Other", "keep", RegView::view_64);
    // DisplayName is overwritten by the entry step and has to get its old data back. Custom is not
    // written by the install and keeps the entry's key in use.
    if (earlier_install) {
      put(RegRoot::local_machine, k_app_key, "DisplayName", "App 1.0", RegView::view_32);
      put(RegRoot::local_machine, k_app_key, "Custom", "mine", RegView::view_32);
    }
    // Taken after the values above are in place and before the steps run, so it is the count to
    // return to.
    const std::size_t before = other.registry.value_count();
    // Set anew in each round, since the items step may rewrite the records. The items cover an
    // overwritten value, a new value in an existing key, a new key two levels deep and a key in
    // the 64-bit view.
    state.registry_data = records_of({
        {"HKEY_CURRENT_USER\\Software\\Vendor", "REG_SZ", "new", k_true, "Settings", ""},
        {"HKEY_CURRENT_USER\\Software\\Vendor", "REG_DWORD", "7", "", "Count", ""},
        {"HKEY_CURRENT_USER\\Software\\Fresh\\Deep", "REG_SZ", "x", k_true, "V", ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Wide", "REG_SZ", "y", "", "V", "64"},
    });
    RegistryJournal journal(other.registry, other.system);
    // Both steps share one journal, so a single roll_back undoes them together.
    write_registry_items(state, p, &journal);
    write_uninstall_entry(state, p, &journal);
    // Proves that the steps wrote something; otherwise the checks after the roll back could pass
    // with nothing done.
    ASSERT_TRUE(other.registry.read_value(RegRoot::local_machine, k_app_key, "UninstallString",
                                          RegView::view_32));
    journal.roll_back();
    EXPECT_EQ(other.registry.value_count(), before) << earlier_install;
    EXPECT_EQ(
        other.registry
            .read_value(RegRoot::current_user, "Software\\Vendor", "Settings", RegView::view_64)
            ->data,
        bytes("user's"));
    // Checks the upper of the two levels the install made: removing only Deep would leave Fresh
    // behind.
    EXPECT_FALSE(
        other.registry.key_exists(RegRoot::current_user, "Software\\Fresh", RegView::view_64));
    EXPECT_FALSE(
        other.registry.key_exists(RegRoot::local_machine, "SOFTWARE\\Wide", RegView::view_64));
    // The entry's key goes only when this install made it; after an earlier install it has to
    // stay.
    EXPECT_EQ(other.registry.key_exists(RegRoot::local_machine, k_app_key, RegView::view_32),
              earlier_install);
    if (earlier_install) {
      EXPECT_EQ(other.registry
                    .read_value(RegRoot::local_machine, k_app_key, "DisplayName", RegView::view_32)
                    ->data,
                bytes("App 1.0"));
    }
  }
}

TEST_F(RegistrationTest, BadCountsAndEmptyDataWriteNothingOfTheirOwn) {
  // A negative count, one that is no number and one beyond 32 bits, each with no items behind it.
  for (const std::string count : {"-3", "x", "99999999999"}) {
    state.registry_data = records_of({}, count);
    // Old content shows that the lists are started afresh on each run, even when there is nothing
    // to list.
    state.registry_removal_list = "old";
    state.registry_removal_views = "old";
    register_all();
    EXPECT_EQ(state.registry_removal_list, "") << count;
    EXPECT_EQ(state.registry_removal_views, "") << count;
  }
  // Counted only now because the runs above still wrote the uninstall entry. With that step turned
  // off below, a new value could come only from the empty item data.
  const std::size_t before = fake.registry.value_count();
  state.registry_data.clear();
  state.generate_uninstaller = 0;
  register_all();
  EXPECT_EQ(fake.registry.value_count(), before);
}

}  // namespace
}  // namespace jev::uninstall
