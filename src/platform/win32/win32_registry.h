// The Windows registry through the W calls with an explicit view (KEY_WOW64_64KEY or
// KEY_WOW64_32KEY), texts converted with code page 936 both ways, the file-system redirection
// calls of the 64-bit scope, and the optional reflection bracket on view_64 keys.
#pragma once

#include "platform/platform.h"

namespace jev::platform::win32 {

class Win32Registry : public Registry {
 public:
  std::optional<RegValue> read_value(RegRoot root, const std::string& key, const std::string& name,
                                     RegView view) override;
  bool write_value(RegRoot root, const std::string& key, const std::string& name,
                   const RegValue& value, RegView view) override;
  bool delete_value(RegRoot root, const std::string& key, const std::string& name,
                    RegView view) override;
  bool delete_key(RegRoot root, const std::string& key, RegView view) override;
  bool create_key(RegRoot root, const std::string& key, RegView view) override;
  bool key_exists(RegRoot root, const std::string& key, RegView view) override;
  std::vector<std::string> sub_keys(RegRoot root, const std::string& key, RegView view) override;
  std::vector<std::string> value_names(RegRoot root, const std::string& key, RegView view) override;
  bool disable_fs_redirection(void** saved) override;
  bool revert_fs_redirection(void* saved) override;
  void set_reflection_bracket(bool on) override { reflection_bracket_ = on; }

 private:
  bool reflection_bracket_ = false;
};

}  // namespace jev::platform::win32
