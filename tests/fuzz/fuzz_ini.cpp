// Fuzz target of the INI reader and writer: any bytes parse; every value read is within the
// limit; a value written is read back as written (unless it needs unquoting or cutting).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_value.h"
#include "config/ini_file.h"
#include "config/ini_writer.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace jev::config;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const IniFile ini = IniFile::parse(bytes);
  for (const std::string& section : ini.section_names()) {
    for (const std::string& key : ini.key_names(section)) {
      check(ini.value(section, key).size() <= k_ini_value_limit);
      (void)text_to_int64(ini.value(section, key));
    }
  }
  // Write a plain value into the first section (or a new one) and read it back. Names holding
  // a line break are refused by the writer.
  const auto names = ini.section_names();
  const std::string section = names.empty() ? std::string("new") : names.front();
  const std::optional<std::string> written =
      ini_set_value(bytes, section, "fuzz_key", "fuzz value");
  if (section.find_first_of("\r\n") != std::string::npos) {
    check(!written);
    return 0;
  }
  check(written && IniFile::parse(*written).value(section, "fuzz_key") == "fuzz value");
  return 0;
}
