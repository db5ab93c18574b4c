// split_registry_path, parse_registry_path and the root table.
#include "uninstall/registry_path.h"

#include <gtest/gtest.h>

namespace jev::uninstall {
namespace {

// split_registry_path works in place: it cuts the last part off the path, returns it as the value
// name and may turn the key flag on. A trailing backslash leaves no name, so the path stays whole
// and is marked as a key. With the flag already set nothing is cut, and a path without any
// separator comes back unchanged and unflagged.
TEST(SplitRegistryPath, CutsTheValueNameOrKeepsAKeyPath) {
  struct Case {
    std::string path;
    bool is_key_before;
    std::string name;
    std::string key;
    bool is_key_after;
  };
  const Case cases[] = {
      {"HKEY_CURRENT_USER\\Software\\App\\Value", false, "Value",
       "HKEY_CURRENT_USER\\Software\\App", false},
      {"HKEY_CURRENT_USER\\Software\\App\\", false, "", "HKEY_CURRENT_USER\\Software\\App\\", true},
      {"HKEY_CURRENT_USER\\Software\\App", true, "", "HKEY_CURRENT_USER\\Software\\App", true},
      {"NoBackslash", false, "", "NoBackslash", false},
      {"", false, "", "", false},
      // 鑌 is E8 5C: a trail byte 0x5C is no separator.
      {"HKEY_USERS\\A\\\xE8\x5C", false, "\xE8\x5C", "HKEY_USERS\\A", false},
      {"HKEY_USERS\\A\xE8\x5C", false, "A\xE8\x5C", "HKEY_USERS", false},
  };
  for (const Case& c : cases) {
    // The call changes both arguments, so each case works on copies, and c.path stays intact for
    // the failure message.
    std::string path = c.path;
    bool is_key = c.is_key_before;
    EXPECT_EQ(split_registry_path(path, is_key), c.name) << c.path;
    EXPECT_EQ(path, c.key) << c.path;
    EXPECT_EQ(is_key, c.is_key_after) << c.path;
  }
}

// Root names match only in full and in upper case: HKCU and hkey_current_user give k_no_root, yet
// the subkey is still cut behind the first backslash. A caller must therefore test the index,
// since a filled subkey proves nothing.
TEST(ParseRegistryPath, FindsTheRootAndAdjustsTheSubkey) {
  struct Case {
    std::string path;
    std::string name;
    bool adjust;
    int root;
    std::string subkey;
  };
  const Case cases[] = {
      {"HKEY_CLASSES_ROOT\\.app", "", false, 1, ".app"},
      {"HKEY_CURRENT_CONFIG\\X", "", false, 2, "X"},
      {"HKEY_CURRENT_USER\\Software\\App", "", false, 3, "Software\\App"},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE\\App", "", false, 4, "SOFTWARE\\App"},
      {"HKEY_USERS\\.DEFAULT", "", false, 5, ".DEFAULT"},
      {"HKCU\\Software", "", false, k_no_root, "Software"},
      {"hkey_current_user\\Software", "", false, k_no_root, "Software"},
      {"HKEY_CURRENT_USER", "", false, 3, ""},
      // Adjusting: a key (no name) ends with one backslash, a value's key with none.
      {"HKEY_CURRENT_USER\\Software\\App", "", true, 3, "Software\\App\\"},
      {"HKEY_CURRENT_USER\\Software\\App\\", "", true, 3, "Software\\App\\"},
      {"HKEY_CURRENT_USER\\Software\\App\\", "V", true, 3, "Software\\App"},
      {"HKEY_CURRENT_USER\\Software\\App", "V", true, 3, "Software\\App"},
      {"HKEY_CURRENT_USER\\Software\\App\\", "V", false, 3, "Software\\App\\"},
  };
  for (const Case& c : cases) {
    // The previous content must be replaced in each case: a bare HKEY_CURRENT_USER has to leave an
    // empty subkey, not this text.
    std::string subkey = "old";
    EXPECT_EQ(parse_registry_path(c.path, c.name, c.adjust, subkey), c.root) << c.path;
    EXPECT_EQ(subkey, c.subkey) << c.path << " / " << c.name;
  }
}

TEST(RegistryRootHandle, MapsTheFiveIndexesOnly) {
  EXPECT_EQ(registry_root_handle(1), platform::RegRoot::classes_root);
  EXPECT_EQ(registry_root_handle(2), platform::RegRoot::current_config);
  EXPECT_EQ(registry_root_handle(3), platform::RegRoot::current_user);
  EXPECT_EQ(registry_root_handle(4), platform::RegRoot::local_machine);
  EXPECT_EQ(registry_root_handle(5), platform::RegRoot::users);
  // The indexes start at 1, so 0 is as invalid as -1, and 6 is the first one past the table.
  for (int index : {-1, 0, 6}) EXPECT_FALSE(registry_root_handle(index)) << index;
}

}  // namespace
}  // namespace jev::uninstall
