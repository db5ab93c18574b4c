// The command line of the archive library: the extraction driver writes one per extraction and
// the library's front end reads it back. The text is the contract between the two, so both
// directions live here and the tests check them against each other.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "install/archive_library.h"

namespace jev::install {

// One extraction as the install steps ask for it. Texts are GBK.
struct ExtractRequest {
  std::string archive;      // path of the archive (or of a package holding one)
  std::string destination;  // target directory, with or without trailing backslash
  bool flat = false;        // true: every file straight into the destination
  std::string password;     // may be empty; always passed on
  std::string include;      // comma-separated names or wildcards to extract; empty: all
  std::string exclude;      // comma-separated names or wildcards to skip; replaces `include`
  LibraryOptions options;   // how the files are put down (not part of the command line)
};

// The request as the library understood it from its command line.
struct LibraryRequest {
  bool flat = false;
  std::string archive;
  std::string destination;              // ends with a backslash
  std::vector<std::string> names;       // names to extract; "*" means everything
  std::vector<std::string> exclusions;  // names not to extract; they win over `names`
  std::string password;
  bool hide = false;  // -hide: no progress window of the library's own
  bool yes = false;   // -y: overwrite without asking
};

// The library command line for `request`, or nullopt when one of its texts holds a double
// quote: such a text would close its quoted argument early and change the switches.
std::optional<std::string> build_library_command_line(const ExtractRequest& request);

// True when the last character of `text` is a backslash (not the trail byte of a GBK
// double-byte character).
bool ends_with_backslash(const std::string& text);

// Reads a command line back; nullopt when it is not an extraction command ("x" or "e" with an
// archive and a destination) or its quotes do not pair up.
std::optional<LibraryRequest> parse_library_command_line(const std::string& command_line);

}  // namespace jev::install
