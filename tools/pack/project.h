// The publisher's project file: one UTF-8 TOML file with English field names that describes a
// whole package (identity, install settings, licence, pictures and skin, shortcuts, registry
// items, programs, variables, exception groups, plug-ins, payload). Reading it gives the
// configuration directory's files in their stored forms (GBK data.ini with the configuration's
// own key names, keyed records, packed and encrypted companion files); the reverse turns a
// configuration directory back into a project file and its side files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The installer image's icon and version resource (project_resources.cpp).
#include "image_identity.h"
#include "payload_volumes.h"

namespace jev::tools {

// One finding about a project file. Line 0 when it concerns the file as a whole.
struct Problem {
  std::string file;
  int line = 0;
  std::string message;
  bool warning = false;
};

// "FILE:LINE: error: MESSAGE" (or "warning:").
std::string format_problem(const Problem& problem);

// A data.ini entry, GBK.
struct IniEntry {
  std::string section;
  std::string key;
  std::string value;
};

// What a package's configuration directory holds.
struct ConfigContent {
  std::vector<IniEntry> ini;  // data.ini, in writing order
  std::string licence;        // GBK; the read-me record of data.ini, empty for none
  // Every other file of the directory by its UTF-8 name, in its stored form.
  std::map<std::string, std::string> files;
};

// data.ini as stored: the entries grouped by section (first appearance order), CRLF lines,
// followed by the licence record when there is a licence.
std::string data_ini_bytes(const ConfigContent& content);

// Writes every file of `content` into the existing directory `dir`.
bool write_config_dir(const ConfigContent& content, const std::string& dir, std::string& error);

// Reads a configuration directory (data.ini parsed into entries, the licence record split off).
bool read_config_dir(const std::string& dir, ConfigContent& content, std::string& error);

// What the package will do, for the summary `pack build` prints.
struct ProjectSummary {
  std::string product;  // UTF-8 from here on
  std::string version;
  std::string location;
  std::string mode;
  std::vector<std::string> shortcuts;
  std::vector<std::string> registry;
  std::vector<std::string> programs;
  std::vector<std::string> plugins;
  bool uninstaller = false;
};

struct Project {
  std::string path;              // the project file
  std::string payload;           // host path of the payload directory or 7z archive
  std::string key;               // three bytes when the project gives one, else empty
  std::string archive_password;  // the payload's password (install password or payload password)
  bool one_block = false;        // payload.one_block: one solid LZMA2 block, no parallel blocks
  // payload.volume_size and what goes with it (project_volumes.cpp): the volumes pack cuts.
  VolumePlan volumes;
  ConfigContent config;
  ProjectSummary summary;
  // The installer image's icon and version resource (project_resources.cpp).
  ImageIdentity identity;
};

// Reads and checks a project file. Every problem found is appended to `problems` (errors and
// warnings); the result is true when there is no error. Nothing is written anywhere.
bool read_project(const std::string& path, Project& project, std::vector<Problem>& problems);

// The reverse: a project file's text for `content`, with the side files it names (paths
// relative to the project file's directory) in `side_files`. `notes` receives what could not
// be expressed and was left out.
// `key_hex` (six hexadecimal digits, or empty) is written as the package key.
std::string project_text(const ConfigContent& content, const std::string& payload,
                         const std::string& key_hex, std::map<std::string, std::string>& side_files,
                         std::vector<std::string>& notes);

}  // namespace jev::tools
