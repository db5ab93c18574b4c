// Recorded shell services of the fake backend; links become small text files.
#include "platform/fake/fake_shell.h"

#include "platform/fake/fake_reg_import.h"

namespace jev::platform::fake {
namespace {

// The text a fake link file holds: one "name=value" line per property (GBK as given).
std::string link_text(const ShellLink& link) {
  std::string text = "[fake-link]\r\n";
  text += "target=" + link.target + "\r\n";
  text += "arguments=" + link.arguments + "\r\n";
  text += "working_directory=" + link.working_directory + "\r\n";
  text += "description=" + link.description + "\r\n";
  text += "icon=" + link.icon_path + "," + std::to_string(link.icon_index) + "\r\n";
  text += "show=" + std::to_string(static_cast<int>(link.show)) + "\r\n";
  return text;
}

}  // namespace

bool FakeShell::create_link(const ShellLink& link) {
  // The link is recorded only once both open and write have succeeded, so a failed attempt leaves
  // no entry in links.
  auto file = files_.open(link.path, Access::write, Share::none, Disposition::create_always);
  if (!file) return false;
  std::string text = link_text(link);
  if (!file->write(text.data(), text.size())) return false;
  links.push_back(link);
  return true;
}

bool FakeShell::invoke_verb(const std::string& file, const std::string& verb_name) {
  verbs.emplace_back(file, verb_name);
  return verb_result;
}

std::optional<std::string> FakeShell::browse_for_folder(const std::string& title,
                                                        const std::string& start) {
  browses.push_back({title, start});
  // A queued nullopt also means a cancelled dialog, which lets a script cancel one pick and answer
  // the next.
  if (browse_answers.empty()) return std::nullopt;
  auto answer = browse_answers.front();
  browse_answers.pop_front();
  return answer;
}

bool FakeShell::import_reg_file(const std::string& path) {
  imports.push_back(path);
  // The handler wins over the fixed result, and both win over a real import. The path is recorded
  // in each case. An unreadable file gives false without reaching the parser.
  if (import_handler) return import_handler(path);
  if (import_result) return *import_result;
  auto text = files_.read_text(path);
  return text && apply_reg_file(*text, registry_, RegView::view_64);
}

std::string FakeShell::module_string(const std::string& module, int id) {
  // Walks the entries instead of using a map lookup, since the key holds the module name as
  // scripted and only same_name compares it properly.
  for (const auto& [key, text] : module_strings) {
    if (key.second == id && same_name(key.first, module)) return text;
  }
  return {};
}

std::optional<ShellLink> FakeShell::link_at(const std::string& path) const {
  // Both paths go through host_path, so different spellings of one file match. The search runs
  // backwards because links keeps earlier writes to the same path.
  auto wanted = files_.host_path(path);
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    if (files_.host_path(it->path) == wanted) return *it;
  }
  return std::nullopt;
}

}  // namespace jev::platform::fake
