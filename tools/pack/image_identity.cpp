// The installer image's icon and version resource, put in through a rewrite of its resources.
#include "image_identity.h"

#include <algorithm>

#include "icon_file.h"
#include "resource_section.h"
#include "resource_tree.h"

namespace jev::tools {

namespace {

// The id and language the new icon group takes: those of the image's first group (the one
// Explorer shows), or id 1.
ResourceItem group_slot(const std::vector<ResourceItem>& items) {
  ResourceItem slot;
  slot.type.id = k_rt_group_icon;
  slot.name.id = 1;
  slot.language = k_version_language;
  const ResourceItem* first = nullptr;
  for (const ResourceItem& item : items) {
    if (item.type.id == k_rt_group_icon && item.type.name.empty() &&
        (!first || item.name < first->name)) {
      first = &item;
    }
  }
  if (first) {
    slot.name = first->name;
    slot.language = first->language;
  }
  return slot;
}

void put_icon(std::vector<ResourceItem>& items, const std::vector<IconPicture>& pictures) {
  ResourceItem group = group_slot(items);
  std::erase_if(items, [](const ResourceItem& item) {
    return item.type.name.empty() && (item.type.id == k_rt_icon || item.type.id == k_rt_group_icon);
  });
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    ResourceItem picture;
    picture.type.id = k_rt_icon;
    picture.name.id = static_cast<std::uint32_t>(i + 1);
    picture.language = group.language;
    picture.data = pictures[i].data;
    items.push_back(std::move(picture));
  }
  group.data = icon_group(pictures, 1);
  items.push_back(std::move(group));
}

void put_version(std::vector<ResourceItem>& items, const VersionTexts& texts) {
  std::erase_if(items, [](const ResourceItem& item) {
    return item.type.name.empty() && item.type.id == k_rt_version;
  });
  ResourceItem version;
  version.type.id = k_rt_version;
  version.name.id = 1;
  version.language = k_version_language;
  version.data = version_resource(texts);
  items.push_back(std::move(version));
}

}  // namespace

bool apply_image_identity(std::string& image, const ImageIdentity& identity, std::string& error) {
  if (!identity.set) return true;
  auto layout = read_pe_layout(image, error);
  auto items = layout ? read_resources(image, *layout, error) : std::nullopt;
  if (!items) return false;
  if (!identity.icon.empty()) {
    auto pictures = read_icon_file(identity.icon, error);
    if (!pictures) {
      error = identity.icon_name + ": " + error;
      return false;
    }
    put_icon(*items, *pictures);
  }
  put_version(*items, identity.version);
  return replace_resources(image, *items, error);
}

std::string signed_image_warning(const std::string& image_path) {
  return image_path +
         " is signed: packing changes the image, so its signature was removed. Sign the finished "
         "package instead (osslsigncode sign on Linux, signtool sign on Windows; see the README, "
         "\"Signing a package\").";
}

std::string describe_identity(const ImageIdentity& identity) {
  std::string out;
  if (!identity.icon.empty()) {
    std::string ignored;
    out += "icon ";
    out += identity.icon_name;
    if (auto pictures = read_icon_file(identity.icon, ignored)) {
      out += " (";
      out += describe_icon_sizes(*pictures);
      out += ")";
    }
    out += "; ";
  }
  out += "version ";
  const auto numbers = numeric_version(identity.version.version);
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) out += '.';
    out += std::to_string(numbers ? (*numbers)[i] : 0);
  }
  if (!numbers) {
    out += " (\"";
    out += identity.version.version;
    out += "\" is not one to four dotted numbers)";
  }
  return out;
}

}  // namespace jev::tools
