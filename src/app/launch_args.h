// The argument list of the program's command line as the run time gives it: the text after the
// program path split at blanks and control characters; a double-quoted argument keeps its
// blanks and loses its quotes.
#pragma once

#include <string>
#include <vector>

namespace jev::app {

// `arguments` is the command line without the program path.
std::vector<std::string> split_launch_args(const std::string& arguments);

}  // namespace jev::app
