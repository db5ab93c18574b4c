// Shortcut records, finish options and run lists from data.ini.
#include "config/action_records.h"

#include <gtest/gtest.h>

#include "common/text_rules.h"
#include "config/config_texts.h"
#include "unit/config/config_fixture.h"

namespace jev::config {
namespace {

using testing::ConfigFixture;
using testing::ini_section;
using testing::numbered;

// Writes data.ini into the fake file system, runs the readers on it and checks the lists they fill
// in State: shortcuts, finish options and run programs. Lists are read by a count key and by keys
// numbered from 1. Values that a reader combines with the file, such as main_program_name, must be
// in State before the call. Readers add to the lists they find, so tests that read repeatedly have
// to mind what is already there.
const std::string k_true(common::k_true_text);
const std::string k_false(common::k_false_text);

class ActionRecords : public ConfigFixture {
 protected:
  // The ASSERT inside write_config_file leaves only that helper, so a test carries on after a
  // failed write and then fails on its own checks.
  void write_data_ini(const std::string& text) { write_config_file("data.ini", text); }
};

TEST_F(ActionRecords, ShortcutRecordsInItemOrderUpToTheCount) {
  // The count says 2 while the loop writes three items, so the count and not the presence of keys
  // must set the limit.
  std::vector<std::pair<std::string, std::string>> keys = {{std::string(k_key_run_count), "2"}};
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    keys.push_back({numbered(k_key_shortcut_name, i), "name" + n});
    keys.push_back({numbered(k_key_shortcut_target, i), "target" + n});
    keys.push_back({numbered(k_key_shortcut_arguments, i), "args" + n});
    keys.push_back({numbered(k_key_shortcut_locations, i), "loc" + n});
    // Only item 2 carries the exact true text; the "1" on the others must read as false.
    keys.push_back({numbered(k_key_shortcut_for_uninstall, i), i == 2 ? k_true : "1"});
    keys.push_back({numbered(k_key_shortcut_icon, i), "icon" + n});
    keys.push_back({numbered(k_key_shortcut_description, i), "desc" + n});
  }
  write_data_ini(ini_section(k_shortcut_section, keys));
  read_shortcut_records(state, fake.files);
  ASSERT_EQ(state.shortcuts.size(), 2u);  // item 3 lies beyond the count
  // Keys count from 1 and the vector from 0, so index 1 holds item 2.
  const ShortcutRecord& second = state.shortcuts[1];
  EXPECT_EQ(second.name, "name2");
  EXPECT_EQ(second.target_file, "target2");
  EXPECT_EQ(second.arguments, "args2");
  EXPECT_EQ(second.locations, "loc2");
  EXPECT_TRUE(second.for_uninstall);
  EXPECT_EQ(second.icon_file, "icon2");
  EXPECT_EQ(second.description, "desc2");
  EXPECT_FALSE(state.shortcuts[0].for_uninstall);  // "1" is not true
}

TEST_F(ActionRecords, CountZeroEmptyOrMissingGivesNoRecords) {
  for (const char* count : {"0", "", "-3", "abc"}) {
    // A fresh copy for each count keeps records of one pass from showing up in the next.
    State fresh = state;
    // Item 1 has a name here, so a reader that ignored the count would produce a record.
    write_data_ini(ini_section(k_shortcut_section, {{std::string(k_key_run_count), count},
                                                    {numbered(k_key_shortcut_name, 1), "x"}}) +
                   ini_section(k_run_section, {{std::string(k_key_run_count), count}}) +
                   ini_section(k_finish_list_section, {{std::string(k_key_list_count), count}}));
    // One call fills the shortcuts, run lists and finish options together.
    read_action_records(fresh, fake.files);
    EXPECT_TRUE(fresh.shortcuts.empty()) << count;
    EXPECT_TRUE(fresh.pre_extract_programs.empty()) << count;
    EXPECT_TRUE(fresh.finish_options.empty()) << count;
  }
}

TEST_F(ActionRecords, MissingNumberedKeysReadAsEmpty) {
  write_data_ini(ini_section(k_shortcut_section, {{std::string(k_key_run_count), "1"}}));
  read_shortcut_records(state, fake.files);
  // The count alone creates the record; its missing texts become empty and its missing flag false.
  ASSERT_EQ(state.shortcuts.size(), 1u);
  EXPECT_EQ(state.shortcuts[0].name, "");
  EXPECT_FALSE(state.shortcuts[0].for_uninstall);
}

TEST_F(ActionRecords, FinishOptionsInTheirFixedOrder) {
  // The main program's option takes its command and caption from these State fields, not from
  // data.ini, so they are set before reading.
  state.main_program_name = "bin\\app.exe";
  state.product_name = "App";
  state.product_version = "1.2";
  write_data_ini(
      ini_section(k_finish_main_section, {{std::string(k_key_show), k_true}}) +
      ini_section(k_finish_program_section, {{std::string(k_key_show), k_false},
                                             {std::string(k_key_file_path), "tools\\t.exe"},
                                             {std::string(k_key_option_caption), "Tool"}}) +
      ini_section(k_finish_web_section, {{std::string(k_key_show), k_true},
                                         {std::string(k_key_web_address), "example.com"},
                                         {std::string(k_key_option_caption), "Web"}}) +
      ini_section(k_finish_list_section, {{std::string(k_key_list_count), "2"},
                                          {numbered(k_key_list_caption, 1), "L1"},
                                          {numbered(k_key_list_program, 1), "p1"},
                                          {numbered(k_key_list_visible, 1), k_true},
                                          {numbered(k_key_list_ticked, 1), k_true},
                                          {numbered(k_key_list_caption, 2), "L2"},
                                          {numbered(k_key_list_program, 2), "p2"}}));
  read_finish_options(state, fake.files);
  // Three fixed options come first, in the order main program, further program, web page; the two
  // list entries follow. Code that picks an option by index depends on this.
  ASSERT_EQ(state.finish_options.size(), 5u);
  const auto& o = state.finish_options;
  EXPECT_EQ(o[0].caption, std::string(k_run_caption_prefix) + "App 1.2");
  // The command keeps %InstallPath% unexpanded, and the quotes hold the path together should it
  // contain blanks.
  EXPECT_EQ(o[0].command, "\"%InstallPath%\\bin\\app.exe\"");
  EXPECT_TRUE(o[0].visible);
  // ticked is not a bool: 0 means ticked and -1 unticked.
  EXPECT_EQ(o[0].ticked, 0);
  EXPECT_EQ(o[1].caption, "Tool");
  EXPECT_EQ(o[1].command, "\"%InstallPath%\\tools\\t.exe\"");
  // A further program whose show flag is false stays in the list as invisible, which keeps the web
  // option at index 2.
  EXPECT_FALSE(o[1].visible);
  EXPECT_EQ(o[1].ticked, 0);  // the fixed options always start ticked
  EXPECT_EQ(o[2].caption, "Web");
  EXPECT_EQ(o[2].command, "http://example.com");
  EXPECT_TRUE(o[2].visible);
  // List commands are taken as written: "p1" gets neither the install path nor quotes, unlike the
  // program at index 1.
  EXPECT_EQ(o[3].command, "p1");
  EXPECT_TRUE(o[3].visible);
  EXPECT_EQ(o[3].ticked, 0);
  EXPECT_EQ(o[4].caption, "L2");
  // Entry 2 has no visible key, and a missing flag reads as false.
  EXPECT_FALSE(o[4].visible);
  EXPECT_EQ(o[4].ticked, -1);  // 选中 empty: unticked
}

// Each half breaks one condition: first a name without the flag, then the flag without a name. The
// option is then left out altogether, not added as invisible. The other finish sections are absent
// here and add nothing either.
TEST_F(ActionRecords, MainProgramOptionNeedsNameAndShowFlag) {
  state.main_program_name = "app.exe";
  write_data_ini(ini_section(k_finish_main_section, {{std::string(k_key_show), k_false}}));
  read_finish_options(state, fake.files);
  EXPECT_TRUE(state.finish_options.empty());

  state.main_program_name.clear();
  write_data_ini(ini_section(k_finish_main_section, {{std::string(k_key_show), k_true}}));
  read_finish_options(state, fake.files);
  EXPECT_TRUE(state.finish_options.empty());
}

TEST(FinishWebAddress, HttpPrefixRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"example.com", "http://example.com"},
      {"https://example.com", "https://example.com"},
      {"http://example.com", "http://example.com"},
      {"httpbin.org", "httpbin.org"},   // starts with the four letters: used as written
      {"HTTP://x", "http://HTTP://x"},  // the test is case-sensitive
      {"ftp://x", "http://ftp://x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(finish_web_address(in), out) << in;
}

// An install run goes to post_install_programs only if its phase is exactly the after-extract
// text; otherwise it goes to pre_extract_programs. Uninstall runs have a section and a list of
// their own.
TEST_F(ActionRecords, RunListsSplitByPhaseWithQuoteRuleOnlyForInstallRuns) {
  const std::string after(k_phase_after_extract);
  write_data_ini(
      ini_section(k_run_section, {{std::string(k_key_run_count), "3"},
                                  {numbered(k_key_run_external, 1), k_true},
                                  {numbered(k_key_run_command, 1), "**C:\\a b\\x.exe** -q"},
                                  {numbered(k_key_run_hidden, 1), k_true},
                                  {numbered(k_key_run_wait, 1), k_true},
                                  {numbered(k_key_run_phase, 1), after},
                                  {numbered(k_key_run_command, 2), "pre.exe"},
                                  {numbered(k_key_run_phase, 2), ""},
                                  {numbered(k_key_run_command, 3), "other.exe"},
                                  {numbered(k_key_run_phase, 3), "x" + after}}) +
      ini_section(k_uninstall_run_section, {{std::string(k_key_run_count), "1"},
                                            {numbered(k_key_run_external, 1), "x"},
                                            {numbered(k_key_run_command, 1), "**u.exe**"},
                                            {numbered(k_key_run_wait, 1), k_true}}));
  read_run_programs(state, fake.files);
  ASSERT_EQ(state.post_install_programs.size(), 1u);
  const RunRecord& post = state.post_install_programs[0];
  // external keeps the text from the file instead of becoming a bool, as the "x" of the uninstall
  // run also shows.
  EXPECT_EQ(post.external, k_true);
  // Each ** turns into a double quote, so **C:\a b\x.exe** -q becomes "C:\a b\x.exe" -q.
  EXPECT_EQ(post.command, "\"C:\\a b\\x.exe\" -q");
  EXPECT_TRUE(post.hidden);
  EXPECT_TRUE(post.wait);
  ASSERT_EQ(state.pre_extract_programs.size(), 2u);  // empty phase and any other text
  // Items 2 and 3 land at 0 and 1: each list keeps the file's order but not its numbers.
  EXPECT_EQ(state.pre_extract_programs[0].command, "pre.exe");
  EXPECT_EQ(state.pre_extract_programs[1].command, "other.exe");
  ASSERT_EQ(state.uninstall_programs.size(), 1u);
  EXPECT_EQ(state.uninstall_programs[0].external, "x");
  EXPECT_EQ(state.uninstall_programs[0].command, "**u.exe**");  // kept as written
  EXPECT_FALSE(state.uninstall_programs[0].hidden);
  EXPECT_TRUE(state.uninstall_programs[0].wait);
}

// The reader does not clear the list first, so reading the same file twice into one State would
// double its records.
TEST_F(ActionRecords, ReadersAppendToExistingLists) {
  state.uninstall_programs.push_back(RunRecord{"", "old", false, false});
  write_data_ini(ini_section(k_uninstall_run_section, {{std::string(k_key_run_count), "1"},
                                                       {numbered(k_key_run_command, 1), "new"}}));
  read_run_programs(state, fake.files);
  ASSERT_EQ(state.uninstall_programs.size(), 2u);
  EXPECT_EQ(state.uninstall_programs[1].command, "new");
}

// The record count comes straight from the file, and each counted item creates a record even
// without keys. Without the cap this text would ask for two billion blank ones.
TEST_F(ActionRecords, AbsurdCountIsCapped) {
  write_data_ini(ini_section(k_shortcut_section, {{std::string(k_key_run_count), "2000000000"}}));
  read_shortcut_records(state, fake.files);
  EXPECT_EQ(state.shortcuts.size(), static_cast<std::size_t>(k_max_record_count));
}

}  // namespace
}  // namespace jev::config
