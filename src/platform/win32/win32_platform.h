// The real backend as a whole: one object per service, handed out as a Platform. Creating it
// initialises COM (single-threaded apartment) on the calling thread, which must be the window
// thread; destroying it uninitialises COM again.
#pragma once

#include "platform/platform.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_interaction.h"
#include "platform/win32/win32_modules.h"
#include "platform/win32/win32_processes.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_system.h"

namespace jev::platform::win32 {

class Win32Platform {
 public:
  Win32Platform();
  ~Win32Platform();
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  Platform platform();

  Win32FileSystem files;
  Win32Registry registry;
  Win32System system;
  Win32Processes processes;
  Win32Shell shell;
  Win32Interaction interaction;
  Win32Modules modules;
  Win32Pump pump;

 private:
  bool com_ready_ = false;
};

}  // namespace jev::platform::win32
