// The two functions the program publishes to plug-ins (their addresses are the captions of
// hidden windows, see MainForm::publish_callback): host_callback for the wizard and the
// install, uninstall_callback for the uninstaller. Both take three pointer-sized arguments and
// answer one, in the Windows API convention of the build (stdcall on 32-bit). Text arguments
// are addresses of zero-terminated GBK texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "config/state.h"
#include "ui/main_form.h"

#if defined(_WIN32) && defined(__i386__)
#define JEV_PLUGIN_CALL __attribute__((stdcall))
#else
#define JEV_PLUGIN_CALL
#endif

namespace jev::ui {

// Message numbers a plug-in sends.
inline constexpr std::intptr_t k_callback_install_path = 1001;
inline constexpr std::intptr_t k_callback_page_layout = 1002;
inline constexpr std::intptr_t k_callback_extract_members = 1013;
inline constexpr std::intptr_t k_callback_exclude = 1021;
inline constexpr std::intptr_t k_callback_include = 1022;
inline constexpr std::intptr_t k_callback_reserved_block = 2001;
inline constexpr std::intptr_t k_callback_keep_files = 2002;

// Extracts archive member `name` of the payload, without its stored path, into `folder` with
// `password`.
using MemberExtractor = std::function<void(const std::string& name, const std::string& folder,
                                           const std::string& password)>;

// What the callbacks act on.
struct CallbackTarget {
  config::State& state;
  MainForm& main;
  MemberExtractor extract_member;    // may be empty (message 1013 then extracts nothing)
  bool page_layout_running = false;  // while a 1002 switches the page
};

// The work of the callbacks on a given target (what the published functions run).
// host: 1001 path text into the install path box; 1002 page 2 with a layout (param 1: the
// small install button alone, above 1: the large one; 0 or less: nothing; nothing either when
// sent while an earlier 1002's page switch announces itself); 1013
// "names$-folders$-password", member k into folder k for complete pairs only, never in a test
// run; 1021 / 1022 a text appended to the exclude / include list. Always 0.
std::intptr_t handle_host_message(CallbackTarget& target, std::intptr_t message,
                                  std::intptr_t param);
// uninstall: 2001 the address of the 20-byte block kept for plug-ins; 2002 keep_list from a
// comma-separated text (0); anything else 0.
std::intptr_t handle_uninstall_message(config::State& state, std::intptr_t message,
                                       std::intptr_t param);

// The published functions find their target through one process-wide pointer: they are called
// from foreign code, which can pass nothing but the three numbers. The program sets it once
// after building its state; null (the default) makes both callbacks answer 0 and do nothing.
void set_callback_target(CallbackTarget* target);
CallbackTarget* callback_target();

// The addresses to publish.
std::uintptr_t host_callback_address();
std::uintptr_t uninstall_callback_address();

}  // namespace jev::ui

extern "C" {
std::intptr_t JEV_PLUGIN_CALL jev_host_callback(std::intptr_t message, std::intptr_t param,
                                                std::intptr_t reserved);
std::intptr_t JEV_PLUGIN_CALL jev_uninstall_callback(std::intptr_t message, std::intptr_t param,
                                                     std::intptr_t reserved);
}
