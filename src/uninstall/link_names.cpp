// link_file_path.
#include "uninstall/link_names.h"

#include "common/gbk_text.h"

namespace jev::uninstall {

std::string link_file_path(std::string link) {
  // Only the searched copy is lowered: "App.LNK" stays as it is, "App" becomes "App.lnk".
  if (common::find_text(common::ascii_lower(link), ".lnk") == common::k_not_found) link += ".lnk";
  return link;
}

}  // namespace jev::uninstall
