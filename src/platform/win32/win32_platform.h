// The real backend as a whole: one object per service, handed out as a Platform. Creating it
// initialises COM (single-threaded apartment) on the calling thread, which must be the window
// thread, unless asked to leave that to start_com(); destroying it uninitialises COM again.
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
  // `later`: COM waits for start_com(). Initialising COM loads most of the window system's
  // libraries, and a thread started meanwhile cannot run before they are loaded.
  enum class ComStart { now, later };
  explicit Win32Platform(ComStart com = ComStart::now);
  ~Win32Platform();
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  Platform platform();
  // Initialises COM on the calling thread if that has not been done yet.
  void start_com();

  Win32FileSystem files;
  Win32Registry registry;
  Win32System system;
  Win32Processes processes;
  Win32Shell shell;
  Win32Interaction interaction;
  Win32Modules modules;
  Win32Pump pump;

 private:
  bool com_started_ = false;
  bool com_ready_ = false;
};

}  // namespace jev::platform::win32
