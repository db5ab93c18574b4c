// How a link file is named from its configured name: the shortcut step writes the link under
// this name and the uninstaller's settings record the same one, so that the uninstall deletes
// the file that was actually made.
#pragma once

#include <string>

namespace jev::uninstall {

// `link` with ".lnk" appended, unless it already contains ".lnk" (any letter case).
std::string link_file_path(std::string link);

}  // namespace jev::uninstall
