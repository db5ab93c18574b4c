// Reading the plug-in store and its settings. Both are searched byte by byte: the store holds
// binary images, and the settings may hold byte arguments.
#include "ui/plugin_store.h"

#include "common/packed_data.h"
#include "ui/plugin_descriptor.h"
#include "ui/plugin_texts.h"

namespace jev::ui {

// Opens the plug-in store and joins it with the settings into a list of entries. A store that is
// empty or starts with the plain mark is used as it is; otherwise it is unpacked. Both texts are
// then split at the same mark and paired by position: the store gives the image, the settings the
// export name, descriptor and mode, which loads_in_run_mode later tests.
std::string open_plugin_store(std::string stored) {
  if (stored.empty() || stored.starts_with(k_plain_store_start)) return stored;
  return common::unpack_data(stored);
}

std::string_view tagged_field(std::string_view segment, std::string_view open,
                              std::string_view close) {
  const std::size_t at = segment.find(open);
  if (at == std::string_view::npos) return {};
  const std::size_t begin = at + open.size();
  // The search starts behind the opening tag, so a closing tag before it is ignored.
  const std::size_t end = segment.find(close, begin);
  if (end == std::string_view::npos) return {};
  return segment.substr(begin, end - begin);
}

std::vector<PluginEntry> read_plugin_entries(std::string_view store, std::string_view settings) {
  const auto images = split_bytes(store, k_plugin_segment_mark);
  const auto described = split_bytes(settings, k_plugin_segment_mark);
  std::vector<PluginEntry> entries;
  for (std::size_t i = 0; i < images.size() && i < described.size(); ++i) {
    // The image is whatever follows the first such tag; a segment without the tag or without bytes
    // behind it is skipped, and later pairs keep their positions.
    const std::size_t marker = images[i].find(k_tag_param_end);
    if (marker == std::string_view::npos) continue;
    PluginEntry entry;
    entry.position = i;
    entry.image = images[i].substr(marker + k_tag_param_end.size());
    if (entry.image.empty()) continue;
    entry.export_name = tagged_field(described[i], k_tag_name, k_tag_name_end);
    entry.descriptor = tagged_field(described[i], k_tag_param, k_tag_param_end);
    entry.mode = read_plugin_integer(tagged_field(described[i], k_tag_mode, k_tag_mode_end));
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool loads_in_run_mode(int mode, int run_mode) {
  // Mode 0 fits run mode 1, mode 1 fits run mode 2, and mode 2 fits every run.
  return mode == 2 || mode == run_mode - 1;
}

}  // namespace jev::ui
