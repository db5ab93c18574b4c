// split_launch_args.
#include "app/launch_args.h"

namespace jev::app {

std::vector<std::string> split_launch_args(const std::string& arguments) {
  std::vector<std::string> args;
  std::string current;
  bool in_arg = false;
  bool quoted = false;
  for (char c : arguments) {
    // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as
    // separators.
    const bool separator = static_cast<unsigned char>(c) <= 0x20;
    if (c == '"') {
      quoted = !quoted;
      // Set by the quote itself, so that "" yields an empty argument.
      in_arg = true;
    } else if (separator && !quoted) {
      if (in_arg) args.push_back(current);
      current.clear();
      in_arg = false;
    } else {
      current += c;
      in_arg = true;
    }
  }
  if (in_arg) args.push_back(current);
  return args;
}

}  // namespace jev::app
