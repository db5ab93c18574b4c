// The folders an extraction writes into, each looked at once, when the run first meets it:
// made when missing (and noted as made by this run), or found to be a link (junction, symbolic
// link) or to lie below one, where the run writes nothing. Before the first file goes into a
// folder that was already there, its names are read once: which of them are links or
// directories (never a file's target), and, when asked, what a killed run left (~jx*.tmp).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace jev::archive {

struct OutputFolder {
  // A link the run did not create, or a folder reached through one: nothing is written here.
  bool link = false;
  std::string link_path;              // the link itself (GBK), when `link`
  bool created = false;               // made by this run: empty when made, no names to read
  bool listed = false;                // its names were read
  std::set<std::string> links;        // folded names of the links in it
  std::set<std::string> directories;  // folded names of the directories in it
};

class OutputFolders {
 public:
  // `created` receives the full path of every folder the run makes, parents first.
  OutputFolders(platform::FileSystem& files, bool remove_debris, std::vector<std::string>& created);

  // The destination, made with its missing parents. It may be a link itself: the user chose
  // it. Null when it cannot be made (files.last_error() says why).
  OutputFolder* destination(const std::string& path);
  // The folder `path` inside `parent` (met before), `name` its last component, made when
  // missing. Null when it cannot be made (files.last_error() says why).
  OutputFolder* enter(OutputFolder& parent, const std::string& path, const std::string& name);
  // Before the first file goes into `folder` (at `path`): reads its names once and removes the
  // debris of a killed run when asked. Nothing to do for folders the run made or links.
  void prepare(OutputFolder& folder, const std::string& path);

 private:
  OutputFolder* add(const std::string& key, const std::string& path);

  platform::FileSystem& files_;
  bool remove_debris_;
  std::vector<std::string>& created_;
  std::map<std::string, OutputFolder> folders_;  // by folded full path
};

// ASCII letters folded to upper case, GBK double-byte characters kept as they are.
std::string folded_name(const std::string& text);

// A file this program's extraction writes and removes again: ~jx*.tmp, ASCII letters in any
// case.
bool is_temporary_name(const std::string& name);

// Removes a temporary file of this program, clearing its read-only bit when that is what holds
// it. False when it stays.
bool remove_temporary(platform::FileSystem& files, const std::string& path);

}  // namespace jev::archive
