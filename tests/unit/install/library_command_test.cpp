// The archive library's command line: what the extraction driver writes for each request and
// what the library's front end reads back from it.
#include "install/library_command.h"

#include <gtest/gtest.h>

namespace jev::install {
namespace {

// Checks the text handed to the archive library in both directions. The writing tests compare
// whole lines or look for a fragment, since spacing and quoting are part of the format; the
// reading tests mostly feed written lines back to the parser and compare the fields with the
// request. Requests that cannot be quoted, and lines that do not fit the format, give an empty
// optional.
struct CommandCase {
  const char* what;
  ExtractRequest request;
  const char* expected;
};

TEST(LibraryCommand, WritesTheSegmentsInOrder) {
  const CommandCase cases[] = {
      {"no lists, empty password",
       {"C:\\T\\p.7z", "C:\\App", false, "", "", "", {}},
       "x  \"C:\\T\\p.7z\" -hide -y \"C:\\App\\\" * -p\"\""},
      {"destination with its backslash",
       {"C:\\T\\p.7z", "C:\\App\\", false, "", "", "", {}},
       "x  \"C:\\T\\p.7z\" -hide -y \"C:\\App\\\" * -p\"\""},
      {"flat",
       {"C:\\p.7z", "C:\\D", true, "pw", "", "", {}},
       "e  \"C:\\p.7z\" -hide -y \"C:\\D\\\" * -p\"pw\""},
      {"include list",
       {"C:\\p.7z", "C:\\D", false, "", "a.txt,sub\\b.dll", "", {}},
       "x  \"C:\\p.7z\" -hide -y \"C:\\D\\\" \"a.txt\" \"sub\\b.dll\"  -p\"\""},
      {"exclude list with a trailing comma",
       {"C:\\p.7z", "C:\\D", false, "s", "", "a,b,", {}},
       "x  \"C:\\p.7z\" -hide -y \"C:\\D\\\" \"a\" \"b\"  -p\"s\" * -x!\"a\"  * -x!\"b\" "},
      {"exclude replaces include",
       {"C:\\p.7z", "C:\\D", false, "", "i,j", "a", {}},
       "x  \"C:\\p.7z\" -hide -y \"C:\\D\\\" \"a\"  -p\"\" * -x!\"a\" "},
  };
  for (const CommandCase& c : cases) {
    const auto line = build_library_command_line(c.request);
    ASSERT_TRUE(line.has_value()) << c.what;
    EXPECT_EQ(*line, c.expected) << c.what;
  }
}

TEST(LibraryCommand, RefusesDoubleQuotesThatWouldChangeTheSwitches) {
  ExtractRequest request{"C:\\p.7z", "C:\\D", false, "pa\"ss", "", "", {}};
  EXPECT_FALSE(build_library_command_line(request));
  request.password = "ok";
  request.include = "a\" -p\"x";
  EXPECT_FALSE(build_library_command_line(request));
  request.include.clear();
  request.destination = "C:\\D\" -x!*";
  EXPECT_FALSE(build_library_command_line(request));
}

TEST(LibraryCommand, TrailByteBackslashIsNotADirectorySeparator) {
  // 0x95 0x5C is one GBK character whose second byte equals a backslash.
  const ExtractRequest request{"C:\\p.7z", "C:\\\x95\x5C", false, "", "", "", {}};
  const auto line = build_library_command_line(request);
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("\"C:\\\x95\x5C\\\" "), std::string::npos);
  EXPECT_TRUE(ends_with_backslash("C:\\\x95\x5C\\"));
  EXPECT_FALSE(ends_with_backslash("C:\\\x95\x5C"));
}

TEST(LibraryCommand, FrontEndReadsBackWhatTheDriverWrote) {
  const ExtractRequest request{"C:\\My Files\\\xB0\xB2\xD7\xB0.exe",
                               "D:\\\xC8\xED\xBC\xFE",
                               true,
                               "p w",
                               "",
                               "-photo.jpg,a b.txt,",
                               {}};
  const auto line = build_library_command_line(request);
  ASSERT_TRUE(line);
  const auto parsed = parse_library_command_line(*line);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->flat);
  EXPECT_TRUE(parsed->hide);
  EXPECT_TRUE(parsed->yes);
  EXPECT_EQ(parsed->archive, request.archive);
  EXPECT_EQ(parsed->destination, "D:\\\xC8\xED\xBC\xFE\\");
  EXPECT_EQ(parsed->password, "p w");
  // A quoted name that looks like a switch stays a name.
  EXPECT_EQ(parsed->names, (std::vector<std::string>{"-photo.jpg", "a b.txt", "*", "*"}));
  EXPECT_EQ(parsed->exclusions, (std::vector<std::string>{"-photo.jpg", "a b.txt"}));
}

TEST(LibraryCommand, FrontEndDefaultsToEverythingAndRejectsOtherCommands) {
  const auto all = parse_library_command_line(
      *build_library_command_line({"C:\\p.7z", "C:\\D", false, "", "", "", {}}));
  ASSERT_TRUE(all);
  EXPECT_EQ(all->names, std::vector<std::string>{"*"});
  EXPECT_TRUE(all->exclusions.empty());
  EXPECT_EQ(all->password, "");
  EXPECT_FALSE(parse_library_command_line("l \"C:\\p.7z\" \"C:\\D\\\""));
  EXPECT_FALSE(parse_library_command_line("x \"C:\\p.7z -hide -y \"C:\\D\\\""));
  EXPECT_FALSE(parse_library_command_line("x \"C:\\p.7z\" -hide -y \"C:\\D\""));
  EXPECT_FALSE(parse_library_command_line(""));
}

}  // namespace
}  // namespace jev::install
