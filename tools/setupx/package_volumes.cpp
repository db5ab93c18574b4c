// Finding, listing and joining a package's volumes.
#include "setupx/package_volumes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/codepage.h"
#include "common/split_text.h"
#include "config/config_texts.h"
#include "config/config_value.h"
#include "config/split_payload.h"
#include "install/install_texts.h"

namespace jev::setupx {

namespace {

// Takes the first entry of the main section whose key matches. A missing key gives the same empty
// string as a key with an empty value, so callers treat both alike.
std::string value_of(const tools::ConfigContent& content, std::string_view key) {
  for (const tools::IniEntry& e : content.ini) {
    if (e.section == install::k_section_main && e.key == key) return e.value;
  }
  return {};
}

}  // namespace

std::vector<FoundVolume> find_volumes(const tools::ConfigContent& content,
                                      const std::string& package) {
  std::vector<FoundVolume> found;
  const int count = config::text_to_int(value_of(content, config::k_key_volume_count));
  // A count of zero or less ends the search even when a name list is present.
  if (count <= 0) return found;
  std::vector<std::string> names;  // GBK
  const std::string list = value_of(content, config::k_key_volume_names);
  if (list.empty()) {
    // Without a list, the names follow from the product name and a suffix numbered from 1 up to
    // the count.
    const std::string base(value_of(content, config::k_key_product_name));
    for (int i = 1; i <= count; ++i) names.push_back(base + config::volume_suffix(i));
  } else {
    names = common::split_text(list, "+");
  }
  // For a package given as a bare file name this is empty, and the volume names then resolve
  // against the current directory.
  const std::filesystem::path dir = std::filesystem::path(package).parent_path();
  for (const std::string& name : names) {
    const std::filesystem::path path = dir / common::gbk_to_utf8(name);
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The error_code overload keeps a missing file from throwing. The volume stays in the result
    // with size -1, so its place in the order is kept and it can be reported.
    found.push_back({path.string(), ec ? -1 : static_cast<std::int64_t>(size)});
  }
  return found;
}

void print_volumes(const std::vector<FoundVolume>& volumes) {
  std::printf("%-22s %zu beside the package\n", "volumes", volumes.size());
  for (const FoundVolume& v : volumes) {
    const std::string name = std::filesystem::path(v.path).filename().string();
    if (v.size < 0) {
      std::printf("  %s  missing\n", name.c_str());
    } else {
      std::printf("  %s  %lld bytes\n", name.c_str(), static_cast<long long>(v.size));
    }
  }
}

bool join_found_volumes(const std::vector<FoundVolume>& volumes, const std::string& target) {
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 20);
  for (const FoundVolume& v : volumes) {
    std::ifstream in(v.path, std::ios::binary);
    if (v.size < 0 || !in) return false;
    while (in) {
      in.read(block.data(), static_cast<std::streamsize>(block.size()));
      // The last read of a volume usually comes up short and ends the loop, so gcount() decides
      // how much is written: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
      out.write(block.data(), in.gcount());
    }
    if (in.bad()) return false;
  }
  // Closing flushes what is still buffered, so a write error at the very end shows in the stream
  // state tested next.
  out.close();
  return !volumes.empty() && static_cast<bool>(out);
}

}  // namespace jev::setupx
