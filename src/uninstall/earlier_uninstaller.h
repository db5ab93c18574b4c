// The uninst.dat an earlier installation left in an install directory: which product it belongs
// to, and the records of what that installation made. An upgrade carries those records into the
// new uninst.dat, so that one uninstall removes what both installations made.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace jev::uninstall {

struct EarlierUninstaller {
  enum class Kind {
    none,        // no uninst.dat in the directory
    readable,    // its settings and the product name in them could be read
    unreadable,  // something is there, but whose it is cannot be told
  };
  Kind kind = Kind::none;
  std::string product_name;
  std::string settings;  // the stored uninstall settings: INI text, then the keyed records
};

// Looks at install_dir\uninst.dat.
EarlierUninstaller read_earlier_uninstaller(platform::Platform& platform,
                                            const std::string& install_dir);

// True when the earlier uninstaller is readable and belongs to `product_name` (compared without
// regard to ASCII letter case, as the uninstall entries of both would be one key).
bool is_same_product(const EarlierUninstaller& earlier, std::string_view product_name);

// One registry line of the records, with the view it was written in ("64" or "") and its kind
// ("key" when the installation created the key, else "").
struct RegistryRecord {
  std::string line;
  std::string view;
  std::string kind;
};

// What one installation recorded for its uninstaller.
struct UninstallRecords {
  std::string install_dir;               // as recorded (卸载路径 of the INI text)
  std::vector<std::string> files;        // the path list, uninstaller files included
  std::vector<std::string> directories;  // folders it created
  std::vector<std::string> link_files;   // the link files of the shortcut records
  std::vector<RegistryRecord> registry;
};

// The records in stored settings (records an older uninst.dat lacks read as empty).
UninstallRecords records_of_settings(std::string_view settings);

// Adds to `into` what `earlier` recorded and `into` lacks, compared as Windows compares paths
// (registry lines without regard to ASCII letter case, together with their view). Paths below
// the earlier install directory are taken below into.install_dir, so that a renamed folder
// still has its files removed. A line both recorded counts as a key the installation created
// when either made the key. Folders stay parents before children.
void add_earlier_records(UninstallRecords& into, const UninstallRecords& earlier);

}  // namespace jev::uninstall
