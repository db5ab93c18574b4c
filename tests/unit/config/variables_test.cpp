// Variable expansion: the built-in values on each kind of Windows and process, the order of
// the substitutions, resource placeholders, the QFT wrapper, the decrypted files and the data
// kept for the uninstaller.
#include "config/variables.h"

#include <gtest/gtest.h>

#include "common/des_text.h"
#include "common/packed_data.h"
#include "config/config_texts.h"
#include "config/stored_files.h"
#include "platform/csidl.h"
#include "unit/config/config_fixture.h"

namespace jev::config {
namespace {

using platform::RegRoot;
using platform::RegType;
using platform::RegView;
using testing::ConfigFixture;
using testing::ini_section;

const std::string k_value_key(k_variable_value_key);

// One section of variable.ini. The section name is the placeholder itself, such as "%A%", and the
// tests join several of these because the order of the sections is the order of substitution.
std::string variable(std::string_view name, const std::string& value) {
  return ini_section(name, {{k_value_key, value}});
}

platform::RegValue text_value(const std::string& text) {
  platform::RegValue value{RegType::sz, {}};
  value.data.assign(text.begin(), text.end());
  // Registry text is stored with its closing zero. Since the expected values below have none, the
  // reader must drop it.
  value.data.push_back(0);
  return value;
}

// A record of var_data.ini: key, 0x01, value, key, "end".
std::string record(const std::string& key, const std::string& value) {
  // The repeated key with "end" closes the record, so the value may hold other text, even another
  // record's key. With key "#k" and value "%N%" the result is "#k", 0x01, "%N%#kend".
  return key + '\x01' + value + key + "end";
}

class Variables : public ConfigFixture {
 protected:
  // Sets the kind of machine and refreshes the folders the fake derives from it.
  void machine(bool windows64, bool process64) {
    fake.facts.is_64bit_windows = windows64;
    fake.facts.is_64bit_process = process64;
    fake.apply_facts();
  }
  // The value a built-in takes when expanded into data.ini.
  // The value a built-in takes, expanded into the end of data.ini (after `base_ini`).
  std::string expand_one(std::string_view name) {
    // Works on a copy, so that what one expansion stores in the state does not reach the next and
    // a test can call this many times. The fake's files and registry are still shared between the
    // calls.
    State fresh = state;
    // The variable has to be listed to be expanded at all. Its configured value is a marker: if
    // "configured" came back, the built-in value had not taken its place.
    write_config_file("variable.ini", variable(name, "configured"));
    write_config_file("data.ini", base_ini + "<<" + std::string(name) + ">>");
    expand_variables(fresh, platform);
    const std::string text = config_file("data.ini");
    // Searching from the end skips whatever base_ini holds. In "<<ab>>" the start is 0 and the
    // size 6, so the value is the 6 - 0 - 4 = 2 bytes after the opening pair.
    const std::size_t open = text.rfind("<<");
    // Without this guard the subtraction below could wrap around, as the sizes are unsigned.
    // "<mangled>" also keeps lost brackets apart from a value that is really empty.
    if (open == std::string::npos || text.size() < open + 4) return "<mangled>";
    return text.substr(open + 2, text.size() - open - 4);
  }

  // Text that must stand in data.ini before the tested placeholder, such as the product name that
  // the uninstall key needs. It stays in force for later calls in the same test.
  std::string base_ini;
};

// One kind of machine and the folders expected on it. A 64-bit process on 32-bit Windows cannot
// exist, so three combinations cover everything.
struct MachineCase {
  const char* label;
  bool windows64;
  bool process64;
  const char* program_files;
  const char* program_files_x86;
  const char* system32;
};

TEST_F(Variables, FoldersThatDependOnTheKindOfWindows) {
  // Windows redirects System32 to SysWOW64 for a 32-bit process on 64-bit Windows, and Sysnative
  // is the path that reaches the real folder. The other two kinds have no redirection to get
  // round, and 32-bit Windows has only one Program Files.
  const MachineCase cases[] = {
      {"32-bit process on 64-bit Windows", true, false, "C:\\Program Files",
       "C:\\Program Files (x86)", "C:\\Windows\\Sysnative"},
      {"32-bit Windows", false, false, "C:\\Program Files", "C:\\Program Files",
       "C:\\Windows\\System32"},
      {"64-bit process", true, true, "C:\\Program Files", "C:\\Program Files (x86)",
       "C:\\Windows\\System32"},
  };
  for (const auto& c : cases) {
    machine(c.windows64, c.process64);
    EXPECT_EQ(expand_one(k_var_program_files), c.program_files) << c.label;
    EXPECT_EQ(expand_one(k_var_program_files_x86), c.program_files_x86) << c.label;
    EXPECT_EQ(expand_one(k_var_system32), c.system32) << c.label;
    // The same text is expected for each machine, even for 32-bit Windows. The comparison is
    // exact, so the unusual upper and lower case is part of the value.
    EXPECT_EQ(expand_one(k_var_syswow64), "C:\\Windows\\SysWoW64") << c.label;
  }
}

TEST_F(Variables, FoldersFromTheSystem) {
  // Folder values are normalised: the drive letter becomes upper case and a closing backslash is
  // dropped, while the rest keeps its case. So "c:\windows\" becomes "C:\windows", and the fonts
  // folder is built on that result.
  fake.facts.windows_directory = "c:\\windows\\";
  // Blanks are removed at both ends of the user name, but the one inside stays.
  fake.facts.user_name = "  Bob Smith ";
  fake.facts.special_folders[platform::k_csidl_programs] = "c:\\menu\\";
  fake.facts.special_folders[platform::k_csidl_desktopdirectory] = "d:\\desk";
  fake.facts.special_folders[platform::k_csidl_appdata] = "C:\\Roaming\\";
  fake.facts.environment["USERPROFILE"] = "C:\\Users\\bob";
  fake.files.set_temp_folder("c:\\tmp\\");
  // The last three entries expand to their own names and not to "configured", so these
  // placeholders are still in the files after the pass.
  const std::pair<std::string_view, const char*> cases[] = {
      {k_var_windows_dir, "C:\\windows"},
      {k_var_fonts, "C:\\windows\\Fonts"},
      {k_var_temp_dir, "C:\\tmp"},
      {k_var_menu_dir, "C:\\menu"},
      {k_var_desktop, "D:\\desk"},
      {k_var_app_data, "C:\\Roaming"},
      {k_var_user_name, "Bob Smith"},
      {k_var_user_profile, "C:\\Users\\bob"},
      {k_var_run_path, "C:\\pkg"},
      {k_var_install_path, "%InstallPath%"},
      {k_var_ac, "%AC%"},
      {k_var_et, "%ET%"},
  };
  for (const auto& [name, value] : cases) EXPECT_EQ(expand_one(name), value) << name;
}

TEST_F(Variables, QuickLaunchByWindowsVersion) {
  fake.facts.environment["USERPROFILE"] = "C:\\Users\\u";
  // Only the profile folder comes from the system here; the rest of the path is chosen by version.
  // 6.0 uses AppData\Roaming and 5.1 uses Application Data.
  fake.facts.version = {6, 0};
  EXPECT_EQ(expand_one(k_var_quick_launch),
            "C:\\Users\\u\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch");
  fake.facts.version = {5, 1};
  EXPECT_EQ(expand_one(k_var_quick_launch),
            "C:\\Users\\u\\Application Data\\Microsoft\\Internet Explorer\\Quick Launch");
}

TEST_F(Variables, UserNameIsCutAt255Bytes) {
  // A name of 300 bytes loses its last 45. Everything up to the limit must come through unchanged.
  fake.facts.user_name = std::string(300, 'n');
  EXPECT_EQ(expand_one(k_var_user_name), std::string(255, 'n'));
}

TEST_F(Variables, ProductDataFromDataIniAsStored) {
  State fresh = state;
  // These values must not win. One is filled and the others are empty, so the test covers both a
  // configured value that is replaced and an empty one that is filled.
  write_config_file("variable.ini", variable(k_var_product_name, "ignored") +
                                        variable(k_var_version, "") + variable(k_var_company, "") +
                                        variable(k_var_main_exe, ""));
  // data.ini is source and target at once: the product values are read from its keys, then put
  // into the placeholders of its own "line" entry.
  write_config_file("data.ini",
                    ini_section(k_main_section, {{std::string(k_key_product_name), "App"},
                                                 {std::string(k_key_product_version), "2.0"},
                                                 {std::string(k_key_company_name), "Maker"},
                                                 {std::string(k_key_main_program), "app.exe"},
                                                 {"line",
                                                  "%ProductName%|%Version%|%CompanyCopyright%|"
                                                  "%MainExe%"}}));
  expand_variables(fresh, platform);
  EXPECT_NE(config_file("data.ini").find("line=App|2.0|Maker|app.exe"), std::string::npos);
}

TEST_F(Variables, RegistryVariablesUseThe64BitViewOn64BitWindows) {
  machine(true, false);
  // The uninstall key ends in the product name, so data.ini must supply it before the last install
  // path can be looked up.
  base_ini = ini_section(k_main_section, {{std::string(k_key_product_name), "App"}});
  const std::string uninstall_key = std::string(k_uninstall_key_prefix) + "App";
  fake.registry.write_value(RegRoot::local_machine, uninstall_key,
                            std::string(k_install_location_value), text_value("d:\\old\\"),
                            RegView::view_64);
  fake.registry.write_value(RegRoot::current_user, std::string(k_shell_folders_key),
                            std::string(k_personal_value), text_value("d:\\docs\\"),
                            RegView::view_64);
  // The stored path keeps its small drive letter and closing backslash, whereas the documents
  // folder on the next line is normalised.
  EXPECT_EQ(expand_one(k_var_last_in_path), "d:\\old\\");  // not normalised
  EXPECT_EQ(expand_one(k_var_my_document), "D:\\docs");
  EXPECT_GT(fake.registry.disable_calls, 0);
  // Each successful disable must be paired with a revert, or the rest of the process would keep
  // running with the changed setting.
  EXPECT_EQ(fake.registry.disable_calls, fake.registry.revert_calls);

  // A value only in the 32-bit view is not seen there.
  fake.registry.delete_key(RegRoot::local_machine, uninstall_key, RegView::view_64);
  // The value now exists in the 32-bit view alone. The lookup must give an empty text and not fall
  // back to it.
  fake.registry.write_value(RegRoot::local_machine, uninstall_key,
                            std::string(k_install_location_value), text_value("e:\\x86"),
                            RegView::view_32);
  EXPECT_EQ(expand_one(k_var_last_in_path), "");
}

TEST_F(Variables, RegistryVariablesAreEmptyWhenTheScopeCannotBeEntered) {
  machine(true, false);
  fake.registry.write_value(RegRoot::current_user, std::string(k_shell_folders_key),
                            std::string(k_personal_value), text_value("d:\\docs"),
                            RegView::view_64);
  // The value is present in the 64-bit view, but the switch to it is made to fail. The variable
  // then becomes empty instead of being read from another view, and nothing is reverted because
  // nothing was disabled.
  fake.registry.disable_result = false;
  EXPECT_EQ(expand_one(k_var_my_document), "");
  EXPECT_EQ(fake.registry.revert_calls, 0);
}

TEST_F(Variables, RegistryVariablesOn32BitWindowsUseTheOnlyView) {
  // 32-bit Windows has no second view, so the value is read directly, and the disable count must
  // stay at zero.
  machine(false, false);
  fake.registry.write_value(RegRoot::current_user, std::string(k_shell_folders_key),
                            std::string(k_personal_value), text_value("c:\\Docs"),
                            RegView::default_view);
  EXPECT_EQ(expand_one(k_var_my_document), "C:\\Docs");
  EXPECT_EQ(fake.registry.disable_calls, 0);
}

// ---- the substitution itself

TEST_F(Variables, LaterVariablesAreSearchedInEarlierValues) {
  write_config_file("variable.ini",
                    variable("%A%", "x%B%y") + variable("%B%", "z") + variable("%C%", "%A%"));
  // Each variable gets one pass, in file order. %A% turns the first line into "a=x%B%y", then %B%
  // makes it "a=xzy". %C% becomes "%A%" only after the pass for %A% is over. The line with "%a%"
  // shows that names are matched by exact case.
  write_config_file("data.ini", "a=%A%\r\nc=%C%\r\nlow=%a%\r\n");
  expand_variables(state, platform);
  // %C% comes after %A%, so its value "%A%" is left as it is.
  EXPECT_EQ(config_file("data.ini"), "a=xzy\r\nc=%A%\r\nlow=%a%\r\n");
}

TEST_F(Variables, MissingVariableFileLeavesEverythingAsItWas) {
  const std::string encrypted = common::des_encrypt_text("t=%A%", JEV_GUITEXT_PASSWORD);
  write_config_file("data.ini", "a=%A%");
  write_config_file("GUItext.ini", encrypted);
  write_config_file("JEVREG.db", common::pack_data("r=%A%"));
  write_config_file("JEVDLL_s.ini", "p=%A%");
  expand_variables(state, platform);
  EXPECT_EQ(config_file("data.ini"), "a=%A%");
  EXPECT_EQ(config_file("GUItext.ini"), encrypted);
  EXPECT_EQ(config_file("JEVDLL_s.ini"), "p=%A%");
  EXPECT_TRUE(state.registry_data.empty());
  // The uninstaller still gets the plug-in files, unexpanded.
  EXPECT_EQ(std::string(state.uninstaller_data.begin(), state.uninstaller_data.end()),
            join_stored_files({"p=%A%", "", "", ""}));
}

TEST_F(Variables, NoConfigurationDirectoryReadsNothing) {
  state.config_dir.clear();
  // With an empty directory the names would be relative, so these stray files are what a careless
  // lookup could find. Had they been used, data.ini would read "a=1".
  ASSERT_TRUE(fake.files.write_text("C:\\variable.ini", variable("%A%", "1")));
  ASSERT_TRUE(fake.files.write_text("C:\\data.ini", "a=%A%"));
  expand_variables(state, platform);
  EXPECT_EQ(fake.files.read_text("C:\\data.ini"), "a=%A%");
  EXPECT_TRUE(state.uninstaller_data.empty());
}

TEST_F(Variables, AllFiveBuffersAndTheRewrittenFiles) {
  write_config_file("variable.ini", variable("%N%", "abc"));
  write_config_file("data.ini", "d=%N%");
  write_config_file("JEVREG.db", common::pack_data("r=%N%"));
  write_config_file("JEVDLL_s.ini", "p=%N%");
  // GUItext.ini and Except.ini are encrypted with different passwords. Both are decrypted before
  // the substitution and written back as plain text, as the comparisons below show.
  write_config_file("GUItext.ini", common::des_encrypt_text("g=%N%", JEV_GUITEXT_PASSWORD));
  write_config_file("Except.ini", common::des_encrypt_text("e=%N%", JEV_EXCEPT_PASSWORD));
  expand_variables(state, platform);
  EXPECT_EQ(config_file("data.ini"), "d=abc");
  // The registry items are unpacked and expanded in memory only. Later steps have to take them
  // from the state, since JEVREG.db keeps the packed, unexpanded text.
  EXPECT_EQ(std::string(state.registry_data.begin(), state.registry_data.end()), "r=abc");
  EXPECT_EQ(config_file("JEVREG.db"), common::pack_data("r=%N%"));  // not rewritten
  EXPECT_EQ(config_file("JEVDLL_s.ini"), "p=abc");
  EXPECT_EQ(config_file("GUItext.ini"), "g=abc");
  EXPECT_EQ(config_file("Except.ini"), "e=abc");
}

TEST_F(Variables, UndecryptableFilesAreWrittenBackEmpty) {
  write_config_file("variable.ini", variable("%N%", "abc"));
  // Three kinds of failure: text that was never encrypted, text encrypted with another password,
  // and data that is not packed. Each gives an empty buffer instead of stopping the run.
  write_config_file("GUItext.ini", "plain text, not encrypted");
  write_config_file("Except.ini", common::des_encrypt_text("e", "wrong password"));
  write_config_file("JEVREG.db", "not packed");
  expand_variables(state, platform);
  // The empty buffer replaces the file's old content. This differs from a missing variable.ini,
  // which leaves the files alone.
  EXPECT_EQ(config_file("GUItext.ini"), "");
  EXPECT_EQ(config_file("Except.ini"), "");
  EXPECT_TRUE(state.registry_data.empty());
}

TEST_F(Variables, UninstallerDataHoldsTheFourFilesAsExtracted) {
  const std::string vars = variable("%N%", "abc");
  write_config_file("variable.ini", vars);
  write_config_file("JEVDLL_s.ini", "p=%N%");
  write_config_file("JEVDLL.db", std::string("MZ\0\x01", 4));
  write_config_file("var_data.ini", record("#k", "%N%"));
  expand_variables(state, platform);
  EXPECT_EQ(std::string(state.uninstaller_data.begin(), state.uninstaller_data.end()),
            join_stored_files({"p=%N%", std::string("MZ\0\x01", 4), record("#k", "%N%"), vars}));
}

TEST_F(Variables, QftWrapperGetsDoubledBackslashes) {
  write_config_file("variable.ini", variable("%P%", "C:\\a b") + variable("%N%", "plain"));
  // Both forms of each variable stand side by side. The wrapper vanishes and doubles the
  // backslashes of its value, while the bare placeholder gets the value as it is. "plain" has no
  // backslash, so it only loses the wrapper.
  write_config_file("JEVREG.db", common::pack_data("QFT(%P%)|%P%|QFT(%N%)|%N%"));
  // Shows what remains when the wrapper is not handled: the placeholder inside is replaced, and
  // "QFT(" and ")" stay as ordinary text.
  write_config_file("data.ini", "QFT(%P%)");
  expand_variables(state, platform);
  EXPECT_EQ(std::string(state.registry_data.begin(), state.registry_data.end()),
            "C:\\\\a b|C:\\a b|QFT(plain)|plain");
  EXPECT_EQ(config_file("data.ini"), "QFT(C:\\a b)");  // only the registry items know QFT
}

TEST_F(Variables, ResourcePlaceholdersBecomeTheirBlocks) {
  const std::string prefix(k_resource_prefix);
  const std::string p1 = prefix + "1";
  const std::string p10 = prefix + "10";
  const std::string missing = prefix + "missing";
  const std::string empty = prefix + "empty";
  // These variables have placeholders as their values, so expansion takes two steps: the variable
  // gives the placeholder, and the placeholder then gives the block from var_data.ini.
  write_config_file("variable.ini", variable("%R1%", p1) + variable("%R10%", p10) +
                                        variable("%M%", missing) + variable("%E%", empty) +
                                        variable("%B%", "bee"));
  // The first key is the beginning of the second, and the second block contains the first key, so
  // matching too early or searching twice would show. The record holding the bytes 1, 2, 3
  // produces an empty block.
  write_config_file("var_data.ini",
                    record(p1, "ONE%B%") + record(p10, "TEN" + p1) + record(empty, "\x01\x02\x03"));
  // The last item writes the placeholder directly, without a variable, and it must be replaced
  // too. The third has no record and becomes empty instead of staying visible.
  write_config_file("data.ini", "[%R1%][%R10%][%M%][%E%][" + p1 + "]");
  write_config_file("JEVDLL_s.ini", "%R10%");
  expand_variables(state, platform);
  // Blocks are not searched again: neither the variable nor the placeholder inside them.
  EXPECT_EQ(config_file("data.ini"), "[ONE%B%][TEN" + p1 + "][][][ONE%B%]");
  EXPECT_EQ(config_file("JEVDLL_s.ini"), "TEN" + p1);
}

TEST(ReplacePlaceholders, LongerPlaceholderWinsAtTheSamePlace) {
  const std::string prefix(k_resource_prefix);
  // The shorter placeholder comes first in the list on purpose. Taking them in list order would
  // turn the text into "a0|a"; trying the longer match first gives "b|a".
  EXPECT_EQ(replace_placeholders(prefix + "10|" + prefix + "1", {prefix + "1", prefix + "10"},
                                 {"a", "b"}),
            "b|a");
  // The bare prefix matches no listed placeholder, so it is kept and not removed.
  EXPECT_EQ(replace_placeholders("no placeholder " + prefix, {prefix + "1"}, {"a"}),
            "no placeholder " + prefix);
}

TEST(ResourcePlaceholder, PrefixIsTheFirstTenBytes) {
  EXPECT_TRUE(is_resource_placeholder(std::string(k_resource_prefix)));
  EXPECT_TRUE(is_resource_placeholder(std::string(k_resource_prefix) + "x"));
  // The prefix has to stand at the very start, so one leading blank is enough to fail. The next
  // line cuts it to nine bytes, one too few.
  EXPECT_FALSE(is_resource_placeholder(" " + std::string(k_resource_prefix)));
  EXPECT_FALSE(is_resource_placeholder(std::string(k_resource_prefix).substr(0, 9)));
}

}  // namespace
}  // namespace jev::config
