// Selecting entries and giving each a safe destination path.
#include "archive/extraction_plan.h"

#include "archive/entry_path.h"
#include "archive/extractor.h"
#include "archive/name_filter.h"
#include "common/codepage.h"
#include "common/gbk_text.h"

namespace jev::archive {
namespace {

// True when the last byte of `text` is a separator and not the trail byte of a GBK character.
bool ends_with_separator(const std::string& text) {
  bool last_is_separator = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (common::is_lead_byte(byte) && i + 1 < text.size()) {
      ++i;
      last_is_separator = false;
    } else {
      last_is_separator = byte == '\\' || byte == '/';
    }
  }
  return last_is_separator;
}

// True when `name` starts at a root ("/x", "\\x"), which no entry may name.
bool names_root(const std::u16string& name) {
  return !name.empty() && (name[0] == u'/' || name[0] == u'\\');
}

// Entries that no extraction writes: anti items (they mark deletions in update archives),
// directories in flat mode, and the archive's root stored as a directory named "." (or with a
// leading "./"), which is the destination itself.
bool passed_over(const FileEntry& entry, const std::vector<std::u16string>& parts, bool flat) {
  if (entry.is_anti || (entry.is_directory && flat)) return true;
  return entry.is_directory && parts.empty() && !names_root(entry.name);
}

EntryFailure refusal(const FileEntry& entry, const std::string& reason) {
  return {entry_display_name(entry), ErrorKind::unsafe_path, reason, 0};
}

void add_entry(ExtractionPlan& plan, const FileEntry& entry, std::size_t index,
               const EntryPath& path, bool flat) {
  PlannedEntry planned;
  planned.index = index;
  if (flat) {
    planned.path = plan.destination + '\\' + common::utf16_to_gbk(path.parts.back());
  } else {
    planned.path = plan.destination + '\\' + path.relative;
    for (std::size_t i = 0; i + 1 < path.parts.size(); ++i) {
      planned.parent_parts.push_back(common::utf16_to_gbk(path.parts[i]));
    }
  }
  if (entry.is_directory) {
    plan.directories.push_back(std::move(planned));
  } else {
    plan.total_bytes += entry.size;
    plan.files.push_back(std::move(planned));
  }
}

}  // namespace

std::string trim_destination(const std::string& destination) {
  std::string trimmed = destination;
  while (trimmed.size() > 1 && ends_with_separator(trimmed)) trimmed.pop_back();
  return trimmed;
}

std::string entry_display_name(const FileEntry& entry) {
  return common::utf16_to_gbk(entry.name);
}

ExtractionPlan make_plan(const ArchiveDatabase& db, const ExtractOptions& options) {
  ExtractionPlan plan;
  plan.destination = trim_destination(options.destination);
  const NameFilter filter(options.include, options.exclude);
  for (std::size_t i = 0; i < db.files.size(); ++i) {
    const FileEntry& entry = db.files[i];
    const std::vector<std::u16string> parts = split_entry_name(entry.name);
    if (passed_over(entry, parts, options.flat) || !filter.selected(parts)) continue;
    std::string reason;
    const auto path = make_entry_path(entry.name, reason);
    if (!path) {
      plan.refused.push_back(refusal(entry, reason));
      continue;
    }
    add_entry(plan, entry, i, *path, options.flat);
  }
  return plan;
}

std::vector<EntryFailure> refused_entries(const ArchiveDatabase& db) {
  std::vector<EntryFailure> refused;
  for (const FileEntry& entry : db.files) {
    if (passed_over(entry, split_entry_name(entry.name), false)) continue;
    std::string reason;
    if (!make_entry_path(entry.name, reason)) refused.push_back(refusal(entry, reason));
  }
  return refused;
}

}  // namespace jev::archive
