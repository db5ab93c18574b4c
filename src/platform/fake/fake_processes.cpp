// Recorded and scripted process starts of the fake backend.
#include "platform/fake/fake_processes.h"

namespace jev::platform::fake {

// Each start is packed into a ProcessCall and passed through one function, which records it before
// looking for a result, so a handler already finds the current call at the back of calls. While a
// handler is set, queued results stay untouched; without one, each start uses up one result until
// the queue is empty.
ProcessResult FakeProcesses::answer(const ProcessCall& call) {
  calls.push_back(call);
  if (handler) return handler(call);
  if (!results.empty()) {
    ProcessResult r = results.front();
    results.pop_front();
    return r;
  }
  ProcessResult ok;
  ok.started = true;
  return ok;
}

ProcessResult FakeProcesses::create(const std::string& command_line, const std::string& directory,
                                    ShowWindow show, bool wait) {
  ProcessCall call;
  call.command_line = command_line;
  call.directory = directory;
  call.show = show;
  call.wait = wait;
  return answer(call);
}

ProcessResult FakeProcesses::shell_execute(const std::string& file, const std::string& parameters,
                                           const std::string& directory, const std::string& verb,
                                           ShowWindow show, bool wait) {
  ProcessCall call;
  // Tells the two kinds apart: command_line stays empty here, as file, parameters and verb do
  // after create.
  call.shell = true;
  call.file = file;
  call.parameters = parameters;
  call.directory = directory;
  call.verb = verb;
  call.show = show;
  call.wait = wait;
  return answer(call);
}

bool FakeProcesses::remove_after_exit(const std::string& tree, const std::string& parent) {
  removals_after_exit.emplace_back(tree, parent);
  return remover_starts;
}

}  // namespace jev::platform::fake
