// The plug-in store and settings: plain and packed stores, pairing by position, empty segments,
// missing settings segments, and which modes load in which run mode.
#include "ui/plugin_store.h"

#include <gtest/gtest.h>

#include "common/packed_data.h"
#include "unit/ui/plugin_fixture.h"

namespace jev::ui {
namespace {

using testing::joined;
using testing::k_segment_mark;
using testing::PluginSpec;
using testing::settings_segment;
using testing::store_segment;

// The same checks run on both forms of the store, so open_plugin_store has to pass a plain store
// through and unpack a packed one to the same bytes.
TEST(PluginStore, PlainAndPackedStoresGiveTheSameEntries) {
  // The second image has a NUL as its third byte. Its length of 6 is given because a plain literal
  // would stop at the NUL and leave only "MZ".
  const std::vector<PluginSpec> plugins = {{"MZ-one", "init", "d1", 0},
                                           {std::string("MZ\0two", 6), "start", "", 2}};
  const std::string plain = joined(plugins, store_segment);
  const std::string settings = joined(plugins, settings_segment);
  for (const std::string& stored : {plain, common::pack_data(plain)}) {
    const auto entries = read_plugin_entries(open_plugin_store(stored), settings);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].image, "MZ-one");
    EXPECT_EQ(entries[0].export_name, "init");
    EXPECT_EQ(entries[0].descriptor, "d1");
    EXPECT_EQ(entries[0].mode, 0);
    EXPECT_EQ(entries[1].image, std::string("MZ\0two", 6));
    EXPECT_EQ(entries[1].export_name, "start");
    EXPECT_EQ(entries[1].mode, 2);
  }
  // Data that cannot be unpacked gives an empty store, not its raw bytes.
  EXPECT_EQ(open_plugin_store("\x0D\x0F\x3E\x03garbage"), "");
  EXPECT_EQ(open_plugin_store(""), "");
}

TEST(PluginStore, SegmentsPairByPositionEmptyOnesCountAndUnpairedOnesAreSkipped) {
  const PluginSpec a{"IMG-A", "a", "", 0}, b{"IMG-B", "b", "", 1}, c{"IMG-C", "c", "", 2};
  // Store: A, an empty segment, C, and a fourth image without settings.
  const std::string store = store_segment(a) + k_segment_mark + k_segment_mark + store_segment(c) +
                            k_segment_mark + store_segment(b);
  // Settings for b stand at position 1 and meet the empty store segment, while image B at position
  // 3 has no settings there. B therefore yields no entry although it occurs on both sides: pairing
  // goes by position, never by name.
  const std::string settings = settings_segment(a) + k_segment_mark + settings_segment(b) +
                               k_segment_mark + settings_segment(c);
  const auto entries = read_plugin_entries(store, settings);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].position, 0u);
  EXPECT_EQ(entries[0].export_name, "a");
  EXPECT_EQ(entries[1].position, 2u) << "the empty segment still takes position 1";
  EXPECT_EQ(entries[1].image, "IMG-C");
  EXPECT_EQ(entries[1].export_name, "c");
}

TEST(PluginStore, FieldsAreTheBytesBetweenTheirTags) {
  // The opening tag is also the start of the closing one, so "1DLLmd_end" does contain "DLLmd". No
  // closing tag follows it, and the field must come out empty.
  EXPECT_EQ(tagged_field("xDLLmd1DLLmd_end", "DLLmd", "DLLmd_end"), "1");
  EXPECT_EQ(tagged_field("DLLmd1", "DLLmd", "DLLmd_end"), "");
  EXPECT_EQ(tagged_field("1DLLmd_end", "DLLmd", "DLLmd_end"), "");
  // A segment whose image marker is missing holds no image.
  EXPECT_TRUE(
      read_plugin_entries("DLLnamexDLLname_endMZ", settings_segment({"", "x", "", 2})).empty());
}

TEST(PluginStore, ModesLoadInTheirRunModes) {
  struct Row {
    int mode;
    bool install;
    bool uninstall;
  };
  // Run mode 1 installs and 2 uninstalls. Mode 2 loads in both, while 3 and -1, outside the range
  // 0 to 2, load in neither.
  for (const Row& row : {Row{0, true, false}, Row{1, false, true}, Row{2, true, true},
                         Row{3, false, false}, Row{-1, false, false}}) {
    EXPECT_EQ(loads_in_run_mode(row.mode, 1), row.install) << row.mode;
    EXPECT_EQ(loads_in_run_mode(row.mode, 2), row.uninstall) << row.mode;
  }
}

}  // namespace
}  // namespace jev::ui
