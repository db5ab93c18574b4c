// Meeting the folders of an extraction: one look at each (its attributes, or its names before
// files go in), never one per file.
#include "archive/output_folders.h"

#include "common/gbk_text.h"

namespace jev::archive {

std::string folded_name(const std::string& text) {
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    // A GBK trail byte can have the value of an ASCII letter, so the byte after a lead byte is
    // stepped over unchanged; folding it would turn the character into another one.
    if (common::is_lead_byte(byte)) {
      ++i;
    } else if (byte >= 'a' && byte <= 'z') {
      out[i] = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return out;
}

bool is_temporary_name(const std::string& name) {
  // Seven is the three-character prefix plus the four-character suffix: "~jx.tmp" just passes.
  // Shorter names would let the two overlap or make size() - 4 wrap around.
  if (name.size() < 7) return false;
  const std::string folded = folded_name(name);
  return folded.compare(0, 3, "~JX") == 0 && folded.compare(folded.size() - 4, 4, ".TMP") == 0;
}

bool remove_temporary(platform::FileSystem& files, const std::string& path) {
  if (files.remove_file(path)) return true;
  // A staged file carries its archive attributes already, read-only among them.
  const auto attributes = files.get_attributes(path);
  constexpr std::uint32_t k_not_a_file =
      platform::k_attr_directory | platform::k_attr_reparse_point;
  if (!attributes || (*attributes & k_not_a_file) != 0 ||
      (*attributes & platform::k_attr_readonly) == 0) {
    return false;
  }
  // Every attribute is replaced, not just the read-only bit, and none is restored if the second
  // removal fails too.
  return files.set_attributes(path, platform::k_attr_normal) && files.remove_file(path);
}

OutputFolders::OutputFolders(platform::FileSystem& files, bool remove_debris,
                             std::vector<std::string>& created)
    : files_(files), remove_debris_(remove_debris), created_(created) {}

OutputFolder* OutputFolders::add(const std::string& key, const std::string& path) {
  // Map nodes do not move, so pointers and references handed out earlier stay valid as folders are
  // added.
  OutputFolder& folder = folders_[key];
  folder.created = true;
  created_.push_back(path);
  return &folder;
}

OutputFolder* OutputFolders::destination(const std::string& path) {
  // Missing parents of the destination are made on the way; only the last level must work.
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    // A GBK trail byte can equal the backslash, which must not split the path in the middle of a
    // character.
    if (common::is_lead_byte(byte)) {
      ++i;
      continue;
    }
    // Roots are not created: for "C:\a\b" the separator after the colon is passed over, and the
    // next one gives the prefix "C:\a".
    if ((byte != '\\' && byte != '/') || i == 0 || path[i - 1] == ':') continue;
    const std::string prefix = path.substr(0, i);
    if (!files_.is_directory(prefix) && files_.create_directory(prefix)) {
      created_.push_back(prefix);
    }
  }
  const std::string key = folded_name(path);
  const auto found = folders_.find(key);
  if (found != folders_.end()) return &found->second;
  if (files_.is_directory(path)) return &folders_[key];
  return files_.create_directory(path) ? add(key, path) : nullptr;
}

OutputFolder* OutputFolders::enter(OutputFolder& parent, const std::string& path,
                                   const std::string& name) {
  const std::string key = folded_name(path);
  const auto found = folders_.find(key);
  if (found != folders_.end()) return &found->second;
  // Below a link the disk is neither queried nor changed, and the whole subtree carries the path
  // of the link it was reached through.
  if (parent.link) {
    OutputFolder& below = folders_[key];
    below.link = true;
    below.link_path = parent.link_path;
    return &below;
  }
  // Inside a folder of its own making the run knows that nothing is there yet.
  if (!parent.created) {
    const auto attributes = files_.get_attributes(path);
    // Tested before the directory bit, because a junction has both.
    if (attributes && (*attributes & platform::k_attr_reparse_point) != 0) {
      OutputFolder& link = folders_[key];
      link.link = true;
      link.link_path = path;
      return &link;
    }
    if (attributes && (*attributes & platform::k_attr_directory) != 0) return &folders_[key];
  }
  // A failure stores no entry, so a later call for the same path tries again.
  if (!files_.create_directory(path)) return nullptr;
  // A listed parent is not read again, so its set must be kept current here.
  if (parent.listed) parent.directories.insert(folded_name(name));
  return add(key, path);
}

void OutputFolders::prepare(OutputFolder& folder, const std::string& path) {
  if (folder.listed || folder.created || folder.link) return;
  folder.listed = true;
  for (const platform::DirEntry& entry : files_.list_directory(path)) {
    if ((entry.attributes & platform::k_attr_reparse_point) != 0) {
      folder.links.insert(folded_name(entry.name));
    } else if (entry.is_directory) {
      folder.directories.insert(folded_name(entry.name));
    } else if (remove_debris_ && is_temporary_name(entry.name)) {
      // The result is ignored: a leftover that cannot be removed does not stop the listing.
      remove_temporary(files_, path + '\\' + entry.name);
    }
  }
}

}  // namespace jev::archive
