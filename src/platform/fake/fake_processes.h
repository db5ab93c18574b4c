// Process starts of the fake backend: every create and shell_execute is recorded, and its
// result comes from a script (a queue of results, or a handler that can act like the program,
// for example by writing files). Unscripted starts succeed with exit code 0.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace jev::platform::fake {

struct ProcessCall {
  bool shell = false;        // shell_execute (true) or create (false)
  std::string command_line;  // create
  std::string file;          // shell_execute
  std::string parameters;    // shell_execute
  std::string directory;
  std::string verb;  // shell_execute
  ShowWindow show = ShowWindow::normal;
  bool wait = false;
};

class FakeProcesses : public Processes {
 public:
  ProcessResult create(const std::string& command_line, const std::string& directory,
                       ShowWindow show, bool wait) override;
  ProcessResult shell_execute(const std::string& file, const std::string& parameters,
                              const std::string& directory, const std::string& verb,
                              ShowWindow show, bool wait) override;
  // Records the request; starts nothing. Answers `remover_starts`.
  bool remove_after_exit(const std::string& tree, const std::string& parent) override;

  std::vector<ProcessCall> calls;
  bool remover_starts = false;
  std::vector<std::pair<std::string, std::string>> removals_after_exit;
  // Used first when set; otherwise the next queued result; otherwise success with code 0.
  std::function<ProcessResult(const ProcessCall&)> handler;
  std::deque<ProcessResult> results;

 private:
  ProcessResult answer(const ProcessCall& call);
};

}  // namespace jev::platform::fake
