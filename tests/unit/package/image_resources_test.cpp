// The installer image's own resources: the resource directory read and laid out again, the
// resource section rewrite (sections behind it moved, headers and checksum made right), .ico
// files checked, the version resource's blocks, the icon and version put into an image, and a
// signature dropped.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "icon_file.h"
#include "image_identity.h"
#include "pe_layout.h"
#include "pe_resource.h"
#include "resource_section.h"
#include "resource_tree.h"
#include "unit/package/pe_fixture.h"
#include "version_resource.h"

namespace jev::tools {
namespace {

constexpr std::uint32_t k_rsrc_rva = 0x2000;
constexpr std::size_t k_optional = 0x58;

ResourceItem item(std::u16string type, std::uint32_t type_id, std::uint32_t id,
                  std::uint32_t language, std::string data) {
  return {{std::move(type), type_id}, {{}, id}, language, 0, std::move(data)};
}

void section_header(std::string& image, std::size_t index, const char* name, std::uint32_t rva,
                    std::uint32_t virtual_size, std::uint32_t raw_offset, std::uint32_t raw_size) {
  const std::size_t at = k_optional + 240 + 40 * index;
  image.replace(at, std::string(name).size(), name);
  store_le32(image, at + 8, virtual_size);
  store_le32(image, at + 12, rva);
  store_le32(image, at + 16, raw_size);
  store_le32(image, at + 20, raw_offset);
}

// A PE32+ image as the linker lays out ours: .text at 0x1000 (0xCC bytes), .rsrc at 0x2000
// holding `items`, .reloc at 0x3000 (0x20 bytes 0x77, the base relocation directory, or also
// the import directory when `reloc_pinned`), a checksum, and `overlay` behind the sections.
std::string make_image(const std::vector<ResourceItem>& items, bool reloc_pinned = false,
                       const std::string& overlay = "") {
  const std::string rsrc = build_resource_section(items, k_rsrc_rva);
  const auto rsrc_raw = align_up(static_cast<std::uint32_t>(rsrc.size()), 0x200);
  std::string image(0x400, '\0');
  image.replace(0, 2, "MZ");
  store_le32(image, 0x3C, 0x40);
  image.replace(0x40, 4, std::string("PE\0\0", 4));
  store_le16(image, 0x44, 0x8664);
  store_le16(image, 0x46, 3);
  store_le16(image, 0x54, 240);
  store_le16(image, k_optional, 0x20B);
  store_le32(image, k_optional + 8, rsrc_raw + 0x200);
  store_le32(image, k_optional + 32, 0x1000);
  store_le32(image, k_optional + 36, 0x200);
  store_le32(image, k_optional + 56, 0x4000);
  store_le32(image, k_optional + 60, 0x400);
  store_le32(image, k_optional + 64, 1);
  store_le32(image, k_optional + 108, 16);
  store_le32(image, k_optional + 112 + 8 * 2, k_rsrc_rva);
  store_le32(image, k_optional + 112 + 8 * 2 + 4, static_cast<std::uint32_t>(rsrc.size()));
  store_le32(image, k_optional + 112 + 8 * 5, 0x3000);
  store_le32(image, k_optional + 112 + 8 * 5 + 4, 0x20);
  if (reloc_pinned) store_le32(image, k_optional + 112 + 8 * 1, 0x3010);
  section_header(image, 0, ".text", 0x1000, 0x200, 0x400, 0x200);
  section_header(image, 1, ".rsrc", k_rsrc_rva, static_cast<std::uint32_t>(rsrc.size()), 0x600,
                 rsrc_raw);
  section_header(image, 2, ".reloc", 0x3000, 0x20, 0x600 + rsrc_raw, 0x200);
  image += std::string(0x200, '\xCC');
  image += rsrc;
  image.resize(0x600 + rsrc_raw, '\0');
  image += std::string(0x20, '\x77') + std::string(0x1E0, '\0');
  std::string error;
  refresh_checksum(image, *read_pe_layout(image, error));
  return image + overlay;
}

std::vector<ResourceItem> read_back(const std::string& image) {
  std::string error;
  auto layout = read_pe_layout(image, error);
  EXPECT_TRUE(layout) << error;
  auto items = layout ? read_resources(image, *layout, error) : std::nullopt;
  EXPECT_TRUE(items) << error;
  return items.value_or(std::vector<ResourceItem>{});
}

std::string describe(const std::vector<ResourceItem>& items) {
  std::string out;
  for (const ResourceItem& i : items) {
    out += (i.type.name.empty() ? std::to_string(i.type.id)
                                : std::string(i.type.name.begin(), i.type.name.end())) +
           "/" + std::to_string(i.name.id) + "/" + std::to_string(i.language) + "=" + i.data + " ";
  }
  return out;
}

TEST(ResourceTree, TheHandLaidFixtureReadsAsOneResource) {
  const std::string image = testing::make_pe_fixture("KEY", 250, "abc");
  EXPECT_EQ(describe(read_back(image)), "KEY/250/1033=abc ");
}

TEST(ResourceTree, ALaidOutDirectoryReadsBackSortedWithTheLaterDuplicate) {
  const std::vector<ResourceItem> items = {
      item({}, 24, 1, 0x409, "manifest"),
      item(u"KEY", 0, 250, 0x409, "k"),
      item({}, 3, 2, 0x409, "icon two"),
      item({}, 3, 1, 0x409, "icon one"),
      item(u"UNINST_DAT", 0, 100, 0x409, std::string(1000, 'u')),
      item({}, 3, 1, 0x804, "icon one zh"),
      item({}, 24, 1, 0x409, "later manifest")};
  const std::string image = make_image(items);
  EXPECT_EQ(describe(read_back(image)),
            "KEY/250/1033=k UNINST_DAT/100/1033=" + std::string(1000, 'u') +
                " 3/1/1033=icon one 3/1/2052=icon one zh 3/2/1033=icon two "
                "24/1/1033=later manifest ");
  // Each datum starts on eight bytes, and the lookup the KEY patch uses finds its resource.
  std::string error;
  auto span = find_named_type_resource(image, "KEY", 250, error);
  ASSERT_TRUE(span) << error;
  EXPECT_EQ(span->offset % 8, 0u);
  EXPECT_EQ(image.substr(span->offset, span->size), "k");
}

TEST(ResourceTree, MalformedDirectoriesAreRefused) {
  const std::string good = make_image({item(u"KEY", 0, 250, 0x409, "abc")});
  struct Case {
    const char* name;
    std::size_t at;  // offset in the resource section
    std::uint32_t value;
  };
  const Case cases[] = {
      {"type entry pointing at the root", 20, 0x80000000u},
      {"type entry pointing past the section", 20, 0x80001000u},
      {"type entry pointing at a data entry", 20, 24},
      {"name offset past the section", 16, 0x80000F00u},
      {"entry count past the section", 14, 0xFFFF},
  };
  for (const Case& c : cases) {
    std::string image = good;
    if (c.at == 14) {
      store_le16(image, 0x600 + c.at, c.value);
    } else {
      store_le32(image, 0x600 + c.at, c.value);
    }
    std::string error;
    auto layout = read_pe_layout(image, error);
    ASSERT_TRUE(layout);
    EXPECT_FALSE(read_resources(image, *layout, error)) << c.name;
    EXPECT_NE(error.find("malformed"), std::string::npos) << c.name << ": " << error;
  }
  // Data whose RVA lies in no section: the one data entry stands behind the three
  // directories (24 bytes each) and the name "KEY" (8 bytes).
  std::string image = good;
  store_le32(image, 0x600 + 80, 0x9000);
  std::string error;
  EXPECT_FALSE(read_resources(image, *read_pe_layout(image, error), error));
  EXPECT_NE(error.find("malformed"), std::string::npos) << error;
}

TEST(ResourceSection, GrowingMovesTheRelocationsUpAndFixesTheHeaders) {
  const std::string overlay = "bytes behind the sections";
  const std::string image = make_image({item(u"KEY", 0, 250, 0x409, "abc")}, false, overlay);
  const std::vector<ResourceItem> bigger = {item(u"KEY", 0, 250, 0x409, "abc"),
                                            item({}, 16, 1, 0x804, std::string(9000, 'v'))};
  std::string out = image;
  std::string error;
  ASSERT_TRUE(replace_resources(out, bigger, error)) << error;

  auto layout = read_pe_layout(out, error);
  ASSERT_TRUE(layout);
  const PeSection& text = layout->sections[0];
  const PeSection& rsrc = layout->sections[1];
  const PeSection& reloc = layout->sections[2];
  EXPECT_EQ(out.substr(0, 0x40), image.substr(0, 0x40));
  EXPECT_EQ(out.substr(text.raw_offset, 0x200), std::string(0x200, '\xCC'));
  EXPECT_EQ(rsrc.rva, k_rsrc_rva);
  EXPECT_GT(rsrc.virtual_size, 9000u);
  EXPECT_EQ(reloc.rva, align_up(rsrc.rva + rsrc.virtual_size, 0x1000));
  EXPECT_EQ(reloc.raw_offset, rsrc.raw_offset + rsrc.raw_size);
  EXPECT_EQ(out.substr(reloc.raw_offset, 0x20), std::string(0x20, '\x77'));
  EXPECT_EQ(data_directory(out, *layout, k_directory_relocations),
            std::make_pair(reloc.rva, 0x20u));
  EXPECT_EQ(data_directory(out, *layout, k_directory_resources),
            std::make_pair(k_rsrc_rva, rsrc.virtual_size));
  EXPECT_EQ(le32(out, layout->size_of_image_at()), reloc.rva + 0x1000);
  EXPECT_EQ(le32(out, layout->initialized_data_at()), rsrc.raw_size + 0x200);
  EXPECT_EQ(le32(out, layout->checksum_at()), pe_checksum(out, *layout));
  EXPECT_TRUE(out.ends_with(overlay));
  EXPECT_EQ(out.size(), reloc.raw_offset + 0x200 + overlay.size());
  EXPECT_EQ(describe(read_back(out)), describe(bigger));

  // Shrinking again moves the relocations back down: the addresses stay contiguous.
  ASSERT_TRUE(replace_resources(out, {item(u"KEY", 0, 250, 0x409, "abc")}, error)) << error;
  layout = read_pe_layout(out, error);
  EXPECT_EQ(layout->sections[2].rva, 0x3000u);
  EXPECT_EQ(le32(out, layout->size_of_image_at()), 0x4000u);
}

TEST(ResourceSection, ASectionThatCannotMoveLimitsTheGrowth) {
  const std::string image = make_image({item(u"KEY", 0, 250, 0x409, "abc")}, true);
  std::string out = image;
  std::string error;
  EXPECT_FALSE(replace_resources(out, {item({}, 16, 1, 0x804, std::string(9000, 'v'))}, error));
  EXPECT_NE(error.find(".reloc, which cannot move"), std::string::npos) << error;
  EXPECT_EQ(out, image);
  // What fits in front of it goes in without moving anything.
  ASSERT_TRUE(replace_resources(out, {item({}, 16, 1, 0x804, std::string(2000, 'v'))}, error))
      << error;
  auto layout = read_pe_layout(out, error);
  EXPECT_EQ(layout->sections[2].rva, 0x3000u);
  EXPECT_EQ(describe(read_back(out)), "16/1/2052=" + std::string(2000, 'v') + " ");
}

TEST(ResourceSection, ImagesItCannotRewriteAreRefused) {
  std::string signed_image = make_image({});
  store_le32(signed_image, k_optional + 112 + 8 * 4, 0x1000);
  std::string symbols = make_image({});
  store_le32(symbols, 0x4C, 0x900);
  std::string merged = make_image({});
  store_le32(merged, k_optional + 112 + 8 * 2, k_rsrc_rva + 0x10);
  const std::pair<std::string, std::string> cases[] = {
      {signed_image, "signed"},
      {symbols, "symbol table"},
      {merged, "no resource section of its own"},
      {"MZ", "not a Windows executable"},
  };
  for (const auto& [image, message] : cases) {
    std::string out = image;
    std::string error;
    EXPECT_FALSE(replace_resources(out, {}, error)) << message;
    EXPECT_NE(error.find(message), std::string::npos) << error;
    EXPECT_EQ(out, image);
  }
}

// An .ico file of `entries`: (width, bit count, picture bytes).
std::string ico(const std::vector<std::tuple<int, int, std::string>>& entries, int type = 1) {
  std::string out(6 + 16 * entries.size(), '\0');
  store_le16(out, 2, type);
  store_le16(out, 4, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [width, bits, data] = entries[i];
    const std::size_t at = 6 + 16 * i;
    out[at] = out[at + 1] = static_cast<char>(width);
    store_le16(out, at + 4, 1);
    store_le16(out, at + 6, bits);
    store_le32(out, at + 8, static_cast<std::uint32_t>(data.size()));
    store_le32(out, at + 12, static_cast<std::uint32_t>(out.size() + 0));
  }
  std::size_t offset = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    store_le32(out, 6 + 16 * i + 12, static_cast<std::uint32_t>(offset));
    offset += std::get<2>(entries[i]).size();
  }
  for (const auto& entry : entries) out += std::get<2>(entry);
  return out;
}

// A BITMAPINFOHEADER `width` pixels wide and 32 bits deep, with a few picture bytes.
std::string bitmap(std::uint32_t width) {
  std::string out(40 + 16, '\x01');
  store_le32(out, 0, 40);
  store_le32(out, 4, width);
  store_le32(out, 8, 2 * width);
  store_le16(out, 12, 1);
  store_le16(out, 14, 32);
  return out;
}

const std::string k_png = "\x89PNG\r\n\x1A\n then the rest";

TEST(IconFile, PicturesAndTheirGroup) {
  const std::string file = ico({{16, 0, bitmap(16)}, {32, 32, bitmap(32)}, {0, 32, k_png}});
  std::string error;
  auto pictures = read_icon_file(file, error);
  ASSERT_TRUE(pictures) << error;
  ASSERT_EQ(pictures->size(), 3u);
  EXPECT_EQ((*pictures)[0].bit_count, 32u);  // taken from the bitmap
  EXPECT_EQ((*pictures)[2].data, k_png);
  EXPECT_EQ(describe_icon_sizes(*pictures), "16, 32 and 256 pixels");
  const std::string group = icon_group(*pictures, 1);
  ASSERT_EQ(group.size(), 6u + 14 * 3);
  EXPECT_EQ(le16(group, 2), 1u);
  EXPECT_EQ(le16(group, 4), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(group.substr(6 + 14 * i, 4), file.substr(6 + 16 * i, 4));
    EXPECT_EQ(le32(group, 6 + 14 * i + 8), (*pictures)[i].data.size());
    EXPECT_EQ(le16(group, 6 + 14 * i + 12), i + 1);
  }
}

TEST(IconFile, BadFilesAreRefusedWithTheReason) {
  std::string outside = ico({{16, 32, bitmap(16)}});
  store_le32(outside, 6 + 12, 0x10000);
  const std::pair<std::string, std::string> cases[] = {
      {"", "not an icon file"},
      {"\x89PNG\r\n\x1A\n", "not an icon file"},
      {ico({{16, 32, bitmap(16)}}, 2), "a cursor file"},
      {ico({}), "holds no pictures"},
      {ico({{16, 32, bitmap(16)}}).substr(0, 12), "cut short"},
      {outside, "picture 1 (16x16) lies outside the file"},
      {ico({{16, 32, "GIF89a and more bytes"}}), "neither a PNG picture nor a bitmap"},
      {ico({{16, 32, bitmap(16)}, {48, 32, bitmap(32)}}),
       "picture 2 (48x48) is a bitmap 32 pixels wide"},
      {ico({{32, 32, bitmap(32)}, {32, 32, bitmap(32)}}), "repeats the size"},
  };
  for (const auto& [file, message] : cases) {
    std::string error;
    EXPECT_FALSE(read_icon_file(file, error)) << message;
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

TEST(VersionResource, NumericVersions) {
  using V = std::array<std::uint16_t, 4>;
  const std::pair<std::string, std::optional<V>> cases[] = {
      {"2", V{2, 0, 0, 0}},           {"2.1", V{2, 1, 0, 0}},      {"1.2.3.4", V{1, 2, 3, 4}},
      {"0.65535", V{0, 65535, 0, 0}}, {"1.2.3.4.5", std::nullopt}, {"1.65536", std::nullopt},
      {"2.0 beta", std::nullopt},     {"v2", std::nullopt},        {"", std::nullopt},
      {"1..2", std::nullopt},         {"1.", std::nullopt},        {"-1", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(numeric_version(text), expected) << text;
}

// The blocks of a VS_VERSIONINFO, walked as a reader would: key -> value (text as UTF-8 for the
// ASCII and the values checked here, binary as bytes), with every length checked.
void walk_blocks(const std::string& bytes, std::size_t at, std::size_t end, std::string path,
                 std::map<std::string, std::string>& out) {
  while (at + 6 <= end) {
    const std::size_t length = le16(bytes, at);
    const std::size_t value_length = le16(bytes, at + 2);
    const bool text = le16(bytes, at + 4) == 1;
    ASSERT_GE(length, 6u);
    ASSERT_LE(at + length, end);
    std::size_t p = at + 6;
    std::u16string key;
    while (le16(bytes, p) != 0) {
      key += static_cast<char16_t>(le16(bytes, p));
      p += 2;
    }
    p = align_up(static_cast<std::uint32_t>(p + 2), 4);
    const std::string name = path + "/" + std::string(key.begin(), key.end());
    const std::size_t value_bytes = text ? 2 * value_length : value_length;
    out[name] = bytes.substr(p, value_bytes);
    walk_blocks(bytes, align_up(static_cast<std::uint32_t>(p + value_bytes), 4), at + length, name,
                out);
    at = align_up(static_cast<std::uint32_t>(at + length), 4);
  }
}

TEST(VersionResource, BlocksCarryTheTextsInTheChineseUnicodeTable) {
  const std::string bytes = version_resource({"Tool", "2.1.3", "Maker", "Tool Setup", ""});
  std::map<std::string, std::string> blocks;
  walk_blocks(bytes, 0, bytes.size(), "", blocks);
  ASSERT_EQ(le16(bytes, 0), bytes.size());
  auto utf16z = [](std::string_view ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out + std::string(2, '\0');
  };
  const std::string table = "/VS_VERSION_INFO/StringFileInfo/080404b0/";
  EXPECT_EQ(blocks[table + "ProductName"], utf16z("Tool"));
  EXPECT_EQ(blocks[table + "ProductVersion"], utf16z("2.1.3"));
  EXPECT_EQ(blocks[table + "FileVersion"], utf16z("2.1.3"));
  EXPECT_EQ(blocks[table + "CompanyName"], utf16z("Maker"));
  EXPECT_EQ(blocks[table + "FileDescription"], utf16z("Tool Setup"));
  EXPECT_EQ(blocks.count(table + "LegalCopyright"), 0u);  // empty texts are left out
  EXPECT_EQ(blocks["/VS_VERSION_INFO/VarFileInfo/Translation"], std::string("\x04\x08\xB0\x04", 4));
  const std::string fixed = blocks["/VS_VERSION_INFO"];
  ASSERT_EQ(fixed.size(), 52u);
  EXPECT_EQ(le32(fixed, 0), 0xFEEF04BDu);
  EXPECT_EQ(le32(fixed, 8), 0x00020001u);   // file version 2.1
  EXPECT_EQ(le32(fixed, 12), 0x00030000u);  //              .3.0
  EXPECT_EQ(le32(fixed, 16), 0x00020001u);  // product version
  EXPECT_EQ(le32(fixed, 36), 1u);           // an application
  // A text outside ASCII is stored as UTF-16, a surrogate pair included.
  const std::string chinese = version_resource({"\xE5\xB0\x8F\xF0\x9F\x98\x80", "", "", "", ""});
  EXPECT_NE(chinese.find(std::string("\x0F\x5C\x3D\xD8\x00\xDE\0\0", 8)), std::string::npos);
}

TEST(ImageIdentity, IconAndVersionReplaceTheImagesOwn) {
  const std::string image =
      make_image({item({}, 3, 1, 0x409, "old icon"), item({}, 3, 2, 0x409, "old icon 2"),
                  item({}, 14, 7, 0x409, "old group"), item({}, 16, 1, 0x409, "old version"),
                  item(u"KEY", 0, 250, 0x409, std::string(3, '\0'))});
  ImageIdentity identity;
  identity.set = true;
  identity.icon = ico({{16, 32, bitmap(16)}, {0, 32, k_png}});
  identity.icon_name = "setup.ico";
  identity.version = {"Tool", "1.5", "Maker", "Tool Setup", ""};
  std::string out = image;
  std::string error;
  ASSERT_TRUE(apply_image_identity(out, identity, error)) << error;
  ASSERT_TRUE(patch_key_resource(out, "\x01\x02\x03", error)) << error;
  const std::vector<ResourceItem> items = read_back(out);
  std::vector<std::string> seen;
  for (const ResourceItem& i : items) {
    seen.push_back(std::to_string(i.type.id) + "/" + std::to_string(i.name.id) + "/" +
                   std::to_string(i.language));
  }
  // KEY first (a name), then two pictures, the group in the old group's place, the version.
  EXPECT_EQ(seen, (std::vector<std::string>{"0/250/1033", "3/1/1033", "3/2/1033", "14/7/1033",
                                            "16/1/2052"}));
  EXPECT_EQ(items[0].data, "\x01\x02\x03");
  EXPECT_EQ(items[1].data, bitmap(16));
  EXPECT_EQ(items[2].data, k_png);
  EXPECT_EQ(items[4].data, version_resource(identity.version));
  EXPECT_EQ(describe_identity(identity), "icon setup.ico (16 and 256 pixels); version 1.5.0.0");

  // Without an icon the image keeps its own; an identity not set changes nothing at all.
  identity.icon.clear();
  out = image;
  ASSERT_TRUE(apply_image_identity(out, identity, error)) << error;
  EXPECT_EQ(read_back(out)[1].data, "old icon");
  identity.set = false;
  out = image;
  ASSERT_TRUE(apply_image_identity(out, identity, error));
  EXPECT_EQ(out, image);
  // A bad icon is named with its reason, and the image stays as it was.
  identity = {true, "not an icon", "bad.ico", {}};
  EXPECT_FALSE(apply_image_identity(out, identity, error));
  EXPECT_EQ(error, "bad.ico: not an icon file (.ico)");
  EXPECT_EQ(out, image);
}

TEST(Signature, RemovedWithTheTableThatEndsTheImage) {
  struct Case {
    const char* name;
    std::uint32_t offset;
    std::uint32_t size;
    std::size_t kept;  // image bytes left
  };
  const std::string base = make_image({});
  const auto end = static_cast<std::uint32_t>(base.size());
  const Case cases[] = {
      {"table at the end", end, 0x100, end},
      {"table padded to eight bytes", end, 0xFB, end},
      {"table beyond the end (a signed package cut at its tag)", end + 0x5000, 0x100, end + 0x100},
      {"table in the middle stays in place", 0x400, 0x10, end + 0x100},
  };
  for (const Case& c : cases) {
    std::string image = base + std::string(0x100, '\x5E');
    std::string error;
    auto layout = read_pe_layout(image, error);
    store_le32(image, layout->directory_at(k_directory_certificates), c.offset);
    store_le32(image, layout->directory_at(k_directory_certificates) + 4, c.size);
    EXPECT_TRUE(remove_signature(image, *layout)) << c.name;
    EXPECT_EQ(image.size(), c.kept) << c.name;
    EXPECT_EQ(data_directory(image, *layout, k_directory_certificates), std::make_pair(0u, 0u));
  }
  std::string unsigned_image = base;
  std::string error;
  EXPECT_FALSE(remove_signature(unsigned_image, *read_pe_layout(base, error)));
  EXPECT_EQ(unsigned_image, base);
}

}  // namespace
}  // namespace jev::tools
