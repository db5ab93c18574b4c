// What `regedit /s` does with a .reg file, for the fake backend: REGEDIT4 files (GBK texts, as
// a Chinese Windows reads them) and version 5 files (UTF-16 with a byte-order mark) applied to
// a Registry. Keys, "name"="text", @=, dword:, hex:, hex(N):, deletions [-key] and "name"=-.
#pragma once

#include <string>

#include "platform/platform.h"

namespace jev::platform::fake {

// Applies `file_bytes` to `registry` in `view`; false when the header is missing (nothing is
// applied then) or a line could not be read (the lines before it stay applied, as regedit does).
bool apply_reg_file(const std::string& file_bytes, Registry& registry, RegView view);

}  // namespace jev::platform::fake
