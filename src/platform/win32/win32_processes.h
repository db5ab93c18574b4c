// Starting programs on Windows: CreateProcessW for command lines and ShellExecuteExW for
// files, verbs and addresses. Waiting keeps the window messages of this thread running.
#pragma once

#include "platform/platform.h"

namespace jev::platform::win32 {

class Win32Processes : public Processes {
 public:
  ProcessResult create(const std::string& command_line, const std::string& directory,
                       ShowWindow show, bool wait) override;
  ProcessResult shell_execute(const std::string& file, const std::string& parameters,
                              const std::string& directory, const std::string& verb,
                              ShowWindow show, bool wait) override;
  bool remove_after_exit(const std::string& tree, const std::string& parent) override;
};

// Waits for a process handle to be signalled while dispatching this thread's messages, then
// gives its exit code. Used by the shell's .reg import as well.
std::uint32_t wait_for_process(void* process);

}  // namespace jev::platform::win32
