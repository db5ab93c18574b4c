// The private-profile writer: keys replaced in place, new keys at the end of their section,
// new sections at the end of the file, nothing else touched.
#include "config/ini_writer.h"

#include <gtest/gtest.h>

#include "config/ini_file.h"
#include "platform/fake/fake_platform.h"

namespace jev::config {
namespace {

// Tests the writer at two levels: ini_set_value turns the text of a file into the new text or
// nullopt, and write_ini_value makes such an edit in a file of the fake platform. A table compares
// the whole text after one edit, so a change outside the edited line fails as well. The later
// tests chain edits, each one working on the result of the one before, and read the outcome back.
struct WriteCase {
  const char* what;
  std::string before;
  std::string section;
  std::string key;
  std::string value;
  std::string after;
};

TEST(IniWriter, SetsValuesLikeTheSystemWriter) {
  // Section and key are found without regard to case. A replaced line loses the blanks around its
  // equals sign: "Key = old" set to "new" becomes "Key=new". A new key goes above the blank lines
  // that end its section, not below them.
  const WriteCase cases[] = {
      {"new file", "", "s", "k", "v", "[s]\r\nk=v\r\n"},
      {"replace in place", "[s]\r\na=1\r\nk=old\r\nb=2\r\n", "s", "k", "new",
       "[s]\r\na=1\r\nk=new\r\nb=2\r\n"},
      {"replace keeps the file's spelling and line end", "[S]\nKey = old\nz=1\n", "s", "KEY", "new",
       "[S]\nKey=new\nz=1\n"},
      {"new key at the end of its section", "[s]\r\na=1\r\n\r\n[t]\r\nb=2\r\n", "s", "k", "v",
       "[s]\r\na=1\r\nk=v\r\n\r\n[t]\r\nb=2\r\n"},
      {"new key in the last section", "[s]\r\na=1\r\n", "S", "k", "v", "[s]\r\na=1\r\nk=v\r\n"},
      {"new key after a last line without line end", "[s]\r\na=1", "s", "k", "v",
       "[s]\r\na=1\r\nk=v\r\n"},
      {"new key in an empty section", "[s]\r\n[t]\r\n", "s", "k", "v", "[s]\r\nk=v\r\n[t]\r\n"},
      {"new section at the end", "[s]\r\na=1\r\n", "t", "k", "v", "[s]\r\na=1\r\n[t]\r\nk=v\r\n"},
      {"new section after a last line without line end", "[s]\r\na=1", "t", "k", "v",
       "[s]\r\na=1\r\n[t]\r\nk=v\r\n"},
      {"empty value", "[s]\r\nk=v\r\n", "s", "k", "", "[s]\r\nk=\r\n"},
      {"only the first of two same sections", "[s]\r\nk=1\r\n[s]\r\nk=2\r\n", "s", "k", "3",
       "[s]\r\nk=3\r\n[s]\r\nk=2\r\n"},
      {"key of another section untouched", "[t]\r\nk=1\r\n[s]\r\n", "s", "k", "2",
       "[t]\r\nk=1\r\n[s]\r\nk=2\r\n"},
      // A line break cannot smuggle in further keys or sections.
      {"line break in the value", "", "s", "k", "v\r\n[x]\r\ny=1", "[s]\r\nk=v\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ini_set_value(c.before, c.section, c.key, c.value), c.after) << c.what;
  }
}

TEST(IniWriter, RefusesNamesWithLineBreaks) {
  // A value is cut at its line break, but a name with one gives no text at all: a cut name would
  // address another key, here "k".
  EXPECT_EQ(ini_set_value("[s]\r\n", "s", "k\nz", "v"), std::nullopt);
  EXPECT_EQ(ini_set_value("[s]\r\n", "s\r\n[t]", "k", "v"), std::nullopt);
}

TEST(IniWriter, WritingInOrderGivesSectionsAndKeysInThatOrder) {
  // Sections and keys of the uninstaller settings, written key by key.
  const std::string uninstall = "\xC8\xED\xBC\xFE\xD0\xB6\xD4\xD8\xC5\xE4\xD6\xC3";  // 软件卸载配置
  const std::string name = "\xC8\xED\xBC\xFE\xC3\xFB\xB3\xC6";                       // 软件名称
  const std::string version = "\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE";                    // 软件版本
  std::string file;
  file = ini_set_value(file, uninstall, name, "App").value();
  file = ini_set_value(file, "run", "n", "2").value();
  // This key joins the first section although [run] was written in between, so the position
  // follows the section and not the time of writing.
  file = ini_set_value(file, uninstall, version, "1.0").value();
  file = ini_set_value(file, "run", "n", "3").value();
  EXPECT_EQ(file, "[" + uninstall + "]\r\n" + name + "=App\r\n" + version + "=1.0\r\n" +
                      "[run]\r\nn=3\r\n");
  const IniFile ini = IniFile::parse(file);
  EXPECT_EQ(ini.value(uninstall, version), "1.0");
  EXPECT_EQ(ini.value("RUN", "N"), "3");
}

TEST(IniWriter, WritesThroughThePlatform) {
  platform::fake::FakePlatform fake;
  const std::string path = "C:\\work\\uninst.ini";
  ASSERT_TRUE(fake.files.make_directories("C:\\work"));
  ASSERT_TRUE(write_ini_value(fake.files, path, "s", "a", "1"));
  ASSERT_TRUE(write_ini_value(fake.files, path, "s", "b", "\xD6\xD0\xCE\xC4"));
  ASSERT_TRUE(write_ini_value(fake.files, path, "s", "a", "2"));
  EXPECT_EQ(fake.files.read_text(path), "[s]\r\na=2\r\nb=\xD6\xD0\xCE\xC4\r\n");
  EXPECT_FALSE(write_ini_value(fake.files, "", "s", "a", "1"));
  EXPECT_FALSE(write_ini_value(fake.files, path, "s", "a\r\nb", "1"));
  // Both refusals above must leave the file exactly as the three good writes made it.
  EXPECT_EQ(fake.files.read_text(path), "[s]\r\na=2\r\nb=\xD6\xD0\xCE\xC4\r\n");
}

}  // namespace
}  // namespace jev::config
