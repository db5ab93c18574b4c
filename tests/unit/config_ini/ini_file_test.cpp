// The private-profile reader: name matching, blanks, line ends, the value limit, quotes and
// double-byte names whose trail bytes look like ASCII.
#include "config/ini_file.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace jev::config {
namespace {

// One lookup in one small file. The label is printed on failure, since the inputs hold line ends
// and raw bytes that are hard to recognise in a report.
struct ReadCase {
  const char* what;
  std::string file;
  std::string section;
  std::string key;
  std::string expected;
};

TEST(IniFile, ReadsByThePrivateProfileRules) {
  const std::string main = "\xC4\xBE\xD3\xE3\xC8\xED\xBC\xFE\xB0\xB2\xD7\xB0\xC5\xE4\xD6\xC3";
  const std::string name = "\xC8\xED\xBC\xFE\xB0\xE6\xB1\xBE";  // 软件版本
  // Two rules here are easy to break. Only the first section of a name is searched, so a key that
  // stands only in a later one of the same name is not found. Quotes are removed only as a
  // matching pair around the whole value, so a quoted program path followed by a switch keeps its
  // quotes.
  const ReadCase cases[] = {
      {"plain", "[a]\r\nk=v\r\n", "a", "k", "v"},
      {"LF only", "[a]\nk=v\n", "a", "k", "v"},
      {"no final line end", "[a]\r\nk=v", "a", "k", "v"},
      {"section case", "[Setup]\r\nk=v\r\n", "SETUP", "k", "v"},
      {"key case", "[a]\r\nKey=v\r\n", "a", "kEY", "v"},
      {"GBK names", "[" + main + "]\r\n" + name + "=1.0\r\n", main, name, "1.0"},
      {"leading blanks", "  \t[a]\r\n   k=v\r\n", "a", "k", "v"},
      {"blanks around names and value", "[ a ]\r\n k \t=  v w  \r\n", "a", "k", "v w"},
      {"value with '='", "[a]\r\nk=b=c\r\n", "a", "k", "b=c"},
      {"empty value", "[a]\r\nk=\r\n", "a", "k", ""},
      {"key without '='", "[a]\r\nk\r\n", "a", "k", ""},
      {"missing key", "[a]\r\nk=v\r\n", "a", "x", ""},
      {"missing section", "[a]\r\nk=v\r\n", "b", "k", ""},
      {"empty file", "", "a", "k", ""},
      {"key before any section", "k=v\r\n[a]\r\n", "a", "k", ""},
      {"first of two keys", "[a]\r\nk=1\r\nK=2\r\n", "a", "k", "1"},
      {"first of two sections", "[a]\r\nk=1\r\n[A]\r\nk=2\r\n", "a", "k", "1"},
      {"key only in the later section", "[a]\r\nx=1\r\n[a]\r\nk=2\r\n", "a", "k", ""},
      {"double quotes removed", "[a]\r\nk=\"a b\"\r\n", "a", "k", "a b"},
      {"single quotes removed", "[a]\r\nk='x'\r\n", "a", "k", "x"},
      {"unmatched quote kept", "[a]\r\nk=\"C:\\a b\\x.exe\" -s\r\n", "a", "k",
       "\"C:\\a b\\x.exe\" -s"},
      {"lone quote kept", "[a]\r\nk=\"\r\n", "a", "k", "\""},
      {"'[' without ']' is no header", "[a]\r\n[b\r\nk=v\r\n", "a", "k", "v"},
      // 0x81 0x5D is one character whose trail byte is ']'.
      {"trail byte ']' in a section name", "[\x81\x5Dx]\r\nk=v\r\n", "\x81\x5Dx", "k", "v"},
      // 0x81 0x41 and 0x81 0x61 are different characters, not two cases of one.
      {"trail bytes are not case-folded", "[a]\r\n\x81\x41=v\r\n", "a", "\x81\x61", ""},
      {"CR inside a line", "[a]\r\nk=v\r\r\n", "a", "k", "v"},
  };
  for (const auto& c : cases) {
    // Every case parses its own text, so none depends on another. Absent keys and sections are
    // expected as an empty text, the same as an empty value.
    EXPECT_EQ(IniFile::parse(c.file).value(c.section, c.key), c.expected) << c.what;
  }
}

TEST(IniFile, ValuesAreCutAtTheLimit) {
  // The limit is 10239 bytes, and a two-byte character is never split. After 10238 bytes it would
  // end at 10240, so it is dropped whole and 10238 remain; after 10237 it ends exactly at 10239
  // and stays.
  const std::pair<std::string, std::size_t> cases[] = {
      {std::string(10239, 'a'), 10239},
      {std::string(10240, 'a'), 10239},
      {std::string(50000, 'a'), 10239},
      // A double-byte character across the limit is left out whole.
      {std::string(10238, 'a') + "\xD6\xD0", 10238},
      {std::string(10237, 'a') + "\xD6\xD0", 10239},
  };
  for (const auto& [value, size] : cases) {
    const std::string got = IniFile::parse("[s]\r\nk=" + value + "\r\n").value("s", "k");
    // What remains must be the beginning of the value, not merely have the right length.
    EXPECT_EQ(got, value.substr(0, size)) << value.size();
  }
}

TEST(IniFile, SectionNamesInFileOrderOnce) {
  // The third header differs from the first only in case, so it is no new name and the first
  // spelling is kept. The header without a name is left out. The order matters because variables
  // are substituted in the order of their sections.
  const IniFile ini = IniFile::parse(
      "[%ProgramFiles%]\r\n\xCA\xFD\xBE\xDD=1\r\n"
      "[%ProductName%]\r\n"
      "[%programfiles%]\r\nx=2\r\n"
      "[]\r\n"
      "[%AppData%]\r\n");
  EXPECT_EQ(ini.section_names(),
            (std::vector<std::string>{"%ProgramFiles%", "%ProductName%", "%AppData%"}));
  EXPECT_TRUE(IniFile::parse("").section_names().empty());
  EXPECT_TRUE(IniFile().section_names().empty());
}

TEST(IniFile, KeyNamesAndPresence) {
  // Three ways to write a key: with a value, with nothing after '=', and without '='. All three
  // count as present, which value() cannot show because it gives an empty text for the last two
  // and for a missing key.
  const IniFile ini = IniFile::parse("[a]\r\nx=1\r\ny=\r\nz\r\n[b]\r\nw=2\r\n");
  EXPECT_EQ(ini.key_names("A"), (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_TRUE(ini.has_key("a", "y"));
  EXPECT_TRUE(ini.has_key("a", "Z"));
  // The key exists, but in the next section, so presence is judged within the named section only.
  EXPECT_FALSE(ini.has_key("a", "w"));
  EXPECT_TRUE(ini.key_names("c").empty());
}

TEST(IniFile, LoadsThroughThePlatform) {
  platform::fake::FakePlatform fake;
  ASSERT_TRUE(fake.files.write_text("C:\\cfg\\data.ini", "[s]\r\nk=v\r\n"));
  EXPECT_EQ(IniFile::load(fake.files, "C:\\cfg\\data.ini").value("s", "k"), "v");
  // A missing file, an empty path and a directory all give a reader without sections. Loading does
  // not report the failure, so a caller that must know whether the file exists has to check that
  // itself.
  EXPECT_EQ(IniFile::load(fake.files, "C:\\cfg\\missing.ini").value("s", "k"), "");
  EXPECT_EQ(IniFile::load(fake.files, "").value("s", "k"), "");
  EXPECT_EQ(IniFile::load(fake.files, "C:\\cfg").value("s", "k"), "");
}

}  // namespace
}  // namespace jev::config
