// Shell services on Windows: .lnk files through IShellLinkW and IPersistFile, verbs through
// the Shell.Application automation object, the folder picker, strings of system libraries and
// silent .reg imports through regedit. COM must be initialised on the calling thread.
#pragma once

#include "platform/platform.h"

namespace jev::platform::win32 {

class Win32Shell : public Shell {
 public:
  bool create_link(const ShellLink& link) override;
  bool invoke_verb(const std::string& file, const std::string& verb_name) override;
  std::optional<std::string> browse_for_folder(const std::string& title,
                                               const std::string& start) override;
  // Runs `<windows directory>\regedit.exe /s "<path>"` and waits for it.
  bool import_reg_file(const std::string& path) override;
  std::string module_string(const std::string& module, int id) override;
};

}  // namespace jev::platform::win32
