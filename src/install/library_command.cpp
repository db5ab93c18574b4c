// Writing and reading the archive library's extraction command line:
//   x  "ARCHIVE" -hide -y "DEST\" "name" ...  -p"PASSWORD" * -x!"name" ...
// ("e" instead of "x" for flat extraction; "*" as the only name when there is no list).
#include "install/library_command.h"

#include "common/gbk_text.h"
#include "common/split_text.h"

namespace jev::install {

using common::find_text;
using common::replace_all;
using common::split_text;

namespace {

bool has_quote(const std::string& text) {
  return text.find('"') != std::string::npos;
}

std::vector<std::string> name_list(const ExtractRequest& request) {
  // An exclusion list replaces the include list: its names are listed as names and again as
  // exclusions, and a trailing "*" makes the net effect "everything except these".
  if (!request.exclude.empty()) return split_text(request.exclude, ",");
  if (!request.include.empty()) return split_text(request.include, ",");
  return {};
}

struct Token {
  std::string text;
  bool quoted_start = false;  // began with a quote: a name or path, never a switch
};

// Splits at blanks; a double-quoted stretch keeps its blanks and loses its quotes.
std::optional<std::vector<Token>> tokenize(const std::string& line) {
  std::vector<Token> tokens;
  Token current;
  bool in_token = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      if (!in_token) current.quoted_start = true;
      quoted = !quoted;
      in_token = true;
    } else if (c == ' ' && !quoted) {
      if (in_token) tokens.push_back(current);
      current = Token{};
      in_token = false;
    } else {
      current.text += c;
      in_token = true;
    }
  }
  if (quoted) return std::nullopt;
  if (in_token) tokens.push_back(current);
  return tokens;
}

void append_quoted(std::string& out, const char* before, const std::string& text,
                   const char* after) {
  out.append(before);
  out.append(text);
  out.append(after);
}

}  // namespace

bool ends_with_backslash(const std::string& text) {
  std::size_t pos = 0;
  std::size_t last = std::string::npos;
  while (pos < text.size()) {
    last = pos;
    pos += common::char_length_at(text, pos);
  }
  return last != std::string::npos && text[last] == '\\';
}

std::optional<std::string> build_library_command_line(const ExtractRequest& request) {
  const std::vector<std::string> names = name_list(request);
  if (has_quote(request.archive) || has_quote(request.destination) || has_quote(request.password)) {
    return std::nullopt;
  }
  for (const std::string& name : names) {
    if (has_quote(name)) return std::nullopt;
  }
  std::string destination = request.destination;
  if (!ends_with_backslash(destination)) destination += '\\';

  std::string line = request.flat ? "e " : "x ";
  append_quoted(line, " \"", request.archive, "\" -hide -y \"");
  append_quoted(line, "", destination, "\" ");
  for (const std::string& name : names) append_quoted(line, "\"", name, "\" ");
  if (names.empty()) line += "*";
  append_quoted(line, " -p\"", request.password, "\"");
  if (!request.exclude.empty()) {
    for (const std::string& name : names) append_quoted(line, " * -x!\"", name, "\" ");
  }
  return line;
}

std::optional<LibraryRequest> parse_library_command_line(const std::string& command_line) {
  const auto tokens = tokenize(command_line);
  if (!tokens || tokens->empty()) return std::nullopt;
  LibraryRequest request;
  const std::string& command = tokens->front().text;
  if (command != "x" && command != "e") return std::nullopt;
  request.flat = command == "e";
  std::vector<std::string> plain;
  for (std::size_t i = 1; i < tokens->size(); ++i) {
    const std::string& token = (*tokens)[i].text;
    if ((*tokens)[i].quoted_start) {
      plain.push_back(token);
    } else if (token == "-hide") {
      request.hide = true;
    } else if (token == "-y") {
      request.yes = true;
    } else if (token.rfind("-p", 0) == 0) {
      request.password = token.substr(2);
    } else if (token.rfind("-x!", 0) == 0) {
      request.exclusions.push_back(token.substr(3));
    } else {
      plain.push_back(token);
    }
  }
  // The archive comes first, then the base directory (the argument ending with a backslash),
  // then the names.
  if (plain.size() < 2 || !ends_with_backslash(plain[1])) return std::nullopt;
  request.archive = plain[0];
  request.destination = plain[1];
  request.names.assign(plain.begin() + 2, plain.end());
  if (request.names.empty()) request.names.push_back("*");
  return request;
}

}  // namespace jev::install
