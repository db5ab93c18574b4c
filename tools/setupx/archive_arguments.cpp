// Parsing of the archive commands' arguments.
#include "setupx/archive_arguments.h"

#include <cstdio>
#include <cstdlib>

namespace jev::setupx {
namespace {

// A switch with a value either attached ("-oDIR") or in the next argument ("-o DIR").
bool take_value(const Arguments& args, std::size_t& i, std::string& value) {
  // A longer argument carries its value attached: "-oout" gives "out". An attached value is
  // therefore at least one character long.
  if (args[i].size() > 2) {
    value = args[i].substr(2);
    return true;
  }
  if (i + 1 >= args.size()) return false;
  // Moving i on consumes the value, so the caller's loop does not see it again. It is taken as it
  // stands, even when it begins with '-'.
  value = args[++i];
  return true;
}

// The N of "-mmt=N" or "-mmtN": 1 to 256; 0 when it is not a number in that range.
unsigned thread_count(const std::string& text) {
  // strtoul would accept signs and leading blanks, so only digits get through. Three characters at
  // most also rule out overflow, and refuse "0256".
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  const unsigned long n = std::strtoul(text.c_str(), nullptr, 10);
  return n >= 1 && n <= 256 ? static_cast<unsigned>(n) : 0;
}

}  // namespace

std::optional<ArchiveArguments> parse_archive_arguments(const Arguments& args) {
  ArchiveArguments parsed;
  bool switches = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (switches && arg == "--") {
      switches = false;
    } else if (switches && arg.rfind("-o", 0) == 0) {
      if (!take_value(args, i, parsed.output)) {
        std::fputs("setupx: -o needs a directory\n", stderr);
        return {};
      }
    } else if (switches && arg.rfind("-p", 0) == 0) {
      std::string password;
      if (!take_value(args, i, password)) {
        std::fputs("setupx: -p needs a password\n", stderr);
        return {};
      }
      parsed.password = password;
    } else if (switches && arg.rfind("-mmt", 0) == 0) {
      // "-mmt=8" drops five characters and "-mmt8" four, both leaving "8". A bare "-mmt" or
      // "-mmt=" leaves an empty text, which thread_count turns into 0.
      const std::string value = arg.substr(arg.size() > 4 && arg[4] == '=' ? 5 : 4);
      parsed.threads = thread_count(value);
      // 0 already stands for "not given" in ArchiveArguments, so an explicit 0 is refused like a
      // malformed number.
      if (parsed.threads == 0) {
        std::fputs("setupx: -mmt needs a thread count from 1 to 256 (-mmt=N)\n", stderr);
        return {};
      }
    } else if (switches && arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short for this branch and counts as the archive or a name.
      std::fprintf(stderr, "setupx: unknown switch %s\n", arg.c_str());
      return {};
    } else if (parsed.archive.empty()) {
      parsed.archive = arg;
    } else {
      parsed.names.push_back(arg);
    }
  }
  if (parsed.archive.empty()) {
    std::fputs("setupx: no archive given\n", stderr);
    return {};
  }
  return parsed;
}

}  // namespace jev::setupx
