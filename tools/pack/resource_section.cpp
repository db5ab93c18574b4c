// The resource section rewrite. Section addresses stay contiguous as loaders demand: a moved
// section starts where the one in front of it ends, rounded up to the section alignment. In
// the file, the resource section and everything behind it are written again one after the
// other, each on the file alignment, with any bytes behind the last section kept at the end.
#include "resource_section.h"

#include <algorithm>

#include "pe_layout.h"

namespace jev::tools {

namespace {

// A section behind the resources may move when nothing but the base relocation directory
// points into it: its contents do not depend on its own address.
bool movable(std::string_view image, const PeLayout& layout, const PeSection& s) {
  for (std::uint32_t i = 0; i < layout.directory_count; ++i) {
    const auto [rva, size] = data_directory(image, layout, i);
    if (i == k_directory_certificates || rva == 0) continue;
    const bool inside = rva >= s.rva && rva - s.rva < std::max(s.virtual_size, s.raw_size);
    if (inside && i != k_directory_relocations) return false;
  }
  return true;
}

// The new addresses of the sections behind the resources (in address order), or false.
bool place_followers(std::string_view image, const PeLayout& layout, PeSection& rsrc,
                     std::uint32_t new_size, std::vector<PeSection*>& followers,
                     std::string& error) {
  const bool all_movable = std::all_of(followers.begin(), followers.end(),
                                       [&](PeSection* f) { return movable(image, layout, *f); });
  if (!all_movable) {
    // Nothing moves: the new directory must fit in front of the next section.
    rsrc.virtual_size = std::max(rsrc.virtual_size, new_size);
    const PeSection& next = *followers.front();
    if (align_up(rsrc.rva + rsrc.virtual_size, layout.section_alignment) > next.rva) {
      error = "the resources grow past the image's section " + next.name + ", which cannot move";
      return false;
    }
    return true;
  }
  rsrc.virtual_size = new_size;
  std::uint32_t end = rsrc.rva + rsrc.virtual_size;
  for (PeSection* f : followers) {
    f->rva = align_up(end, layout.section_alignment);
    end = f->rva + std::max(f->virtual_size, 1u);
  }
  return true;
}

void write_section_header(std::string& image, const PeSection& s) {
  store_le32(image, s.header_at + 8, s.virtual_size);
  store_le32(image, s.header_at + 12, s.rva);
  store_le32(image, s.header_at + 16, s.raw_size);
  store_le32(image, s.header_at + 20, s.raw_offset);
}

// The file from the resource section on: the new directory, then the other sections whose
// data lies behind it, then whatever followed the last section's data.
std::string rewrite_tail(const std::string& image, const PeLayout& old_layout, PeLayout& layout,
                         std::size_t r, const std::string& contents) {
  PeSection& rsrc = layout.sections[r];
  std::string out = image.substr(0, rsrc.raw_offset);
  const std::uint32_t old_raw_end = rsrc.raw_offset + rsrc.raw_size;
  rsrc.raw_size = align_up(static_cast<std::uint32_t>(contents.size()), layout.file_alignment);
  out += contents;
  out.resize(rsrc.raw_offset + rsrc.raw_size, '\0');
  std::vector<std::size_t> behind;
  std::size_t data_end = old_raw_end;
  for (std::size_t i = 0; i < layout.sections.size(); ++i) {
    const PeSection& old = old_layout.sections[i];
    if (old.raw_size == 0 || old.raw_offset <= old_layout.sections[r].raw_offset) continue;
    behind.push_back(i);
    data_end = std::max<std::size_t>(data_end, std::size_t{old.raw_offset} + old.raw_size);
  }
  std::sort(behind.begin(), behind.end(), [&](std::size_t a, std::size_t b) {
    return old_layout.sections[a].raw_offset < old_layout.sections[b].raw_offset;
  });
  for (std::size_t i : behind) {
    const PeSection& old = old_layout.sections[i];
    out.resize(align_up(static_cast<std::uint32_t>(out.size()), layout.file_alignment), '\0');
    layout.sections[i].raw_offset = static_cast<std::uint32_t>(out.size());
    out += image.substr(old.raw_offset, old.raw_size);
  }
  if (data_end < image.size()) out += image.substr(data_end);
  return out;
}

void update_headers(std::string& image, const PeLayout& old_layout, const PeLayout& layout,
                    std::size_t r, std::uint32_t contents_size) {
  const std::uint32_t reloc_rva = data_directory(image, old_layout, k_directory_relocations).first;
  std::uint32_t image_end = 0;
  for (std::size_t i = 0; i < layout.sections.size(); ++i) {
    const PeSection& s = layout.sections[i];
    write_section_header(image, s);
    image_end = std::max(image_end, s.rva + std::max(s.virtual_size, s.raw_size));
    const PeSection& old = old_layout.sections[i];
    if (reloc_rva != 0 && reloc_rva >= old.rva && reloc_rva - old.rva < old.virtual_size &&
        old.rva != s.rva) {
      store_le32(image, layout.directory_at(k_directory_relocations), reloc_rva - old.rva + s.rva);
    }
  }
  store_le32(image, layout.directory_at(k_directory_resources) + 4, contents_size);
  store_le32(image, layout.size_of_image_at(), align_up(image_end, layout.section_alignment));
  const std::uint32_t initialized = le32(image, layout.initialized_data_at());
  store_le32(image, layout.initialized_data_at(),
             initialized - old_layout.sections[r].raw_size + layout.sections[r].raw_size);
  refresh_checksum(image, layout);
}

}  // namespace

bool replace_resources(std::string& image, const std::vector<ResourceItem>& items,
                       std::string& error) {
  auto old_layout = read_pe_layout(image, error);
  if (!old_layout) return false;
  const std::uint32_t rva = data_directory(image, *old_layout, k_directory_resources).first;
  const PeSection* found = rva != 0 ? section_at_rva(*old_layout, rva) : nullptr;
  if (!found || found->rva != rva || found->raw_offset == 0) {
    error = "the image has no resource section of its own";
    return false;
  }
  if (data_directory(image, *old_layout, k_directory_certificates).first != 0) {
    error = "the image is signed";
    return false;
  }
  const std::uint32_t symbols = le32(image, old_layout->file_header + 8);
  if (symbols != 0 && symbols >= found->raw_offset) {
    error = "the image carries a symbol table (build it stripped)";
    return false;
  }
  PeLayout layout = *old_layout;
  const auto r = static_cast<std::size_t>(found - &old_layout->sections[0]);
  PeSection& rsrc = layout.sections[r];
  const std::string contents = build_resource_section(items, rsrc.rva);
  std::vector<PeSection*> followers;
  for (PeSection& s : layout.sections) {
    if (s.rva > rsrc.rva) followers.push_back(&s);
  }
  std::sort(followers.begin(), followers.end(),
            [](const PeSection* a, const PeSection* b) { return a->rva < b->rva; });
  const auto new_size = static_cast<std::uint32_t>(contents.size());
  if (!followers.empty() && !place_followers(image, layout, rsrc, new_size, followers, error)) {
    return false;
  }
  if (followers.empty()) rsrc.virtual_size = new_size;
  std::string out = rewrite_tail(image, *old_layout, layout, r, contents);
  update_headers(out, *old_layout, layout, r, new_size);
  image = std::move(out);
  return true;
}

}  // namespace jev::tools
