// The four stored files of uninst.dat: any bytes survive the joined form, the separator form of
// earlier installs still reads, and a section that does not give four files back is refused.
#include "config/stored_files.h"

#include <gtest/gtest.h>

#include "config/config_texts.h"

namespace jev::config {
namespace {

const std::string k_sep(k_uninstaller_data_separator);

TEST(StoredFiles, AnyBytesComeBackAsTheyWere) {
  // A plain plug-in store whose DLL image happens to hold the separator, and a zero byte.
  const StoredFiles files{"DLLname x DLLname_end", "MZ" + k_sep + std::string("\0\x01", 2) + k_sep,
                          "", "[%A%]\r\n"};
  EXPECT_EQ(split_stored_files(join_stored_files(files)), files);
  EXPECT_EQ(split_stored_files(join_stored_files(StoredFiles{})), StoredFiles{});
}

TEST(StoredFiles, EarlierSeparatorFormStillReads) {
  EXPECT_EQ(split_stored_files("a" + k_sep + "b" + k_sep + k_sep + "d" + k_sep),
            (StoredFiles{"a", "b", "", "d"}));
  EXPECT_EQ(split_stored_files(k_sep + k_sep + k_sep + k_sep), StoredFiles{});
  EXPECT_EQ(split_stored_files(""), StoredFiles{});
}

TEST(StoredFiles, DamagedSectionsAreRefused) {
  const std::string joined = join_stored_files({"ab", "c", "", "d"});
  const std::string mark(k_stored_files_mark);
  const std::string cases[] = {
      joined.substr(0, joined.size() - 1),  // cut short
      joined + "x",                         // bytes beyond the lengths
      mark +
          "2,1,0\x01"
          "abc",  // three lengths
      mark +
          "2,1,0,x\x01"
          "abc",                                                            // not a number
      mark + "2,1,0,1",                                                     // no end of the lengths
      "a" + k_sep + "b" + k_sep + "c" + k_sep,                              // three pieces
      "a" + k_sep + "b" + k_sep + "c" + k_sep + "d" + k_sep + "e" + k_sep,  // five
  };
  for (const std::string& damaged : cases) {
    EXPECT_FALSE(split_stored_files(damaged)) << damaged;
  }
}

}  // namespace
}  // namespace jev::config
