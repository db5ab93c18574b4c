/* A minimal plug-in for the setup program.
 *
 * Load-time entry `plugin_start(name)`: remembers a file name given by the package and asks
 * the setup program, through its published callback, not to install that file (message 1021).
 * Message export `lanfeng_msg`: refuses to leave page 1 for the custom-install page while
 * the name given at load time is "stay" (message 1002 with direction 1), answers 0 otherwise.
 *
 * Build: any C compiler for the setup program's architecture, as a DLL whose exports keep their
 * plain names (32-bit MinGW: -Wl,--kill-at).
 */
#include <stdint.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

typedef intptr_t(WINAPI* host_callback)(intptr_t message, intptr_t param, intptr_t reserved);

/* "备用的传递消息I_": the caption prefix of the hidden window that holds the callback address. */
static const wchar_t k_prefix[] = L"\u5907\u7528\u7684\u4F20\u9012\u6D88\u606FI_";

static host_callback g_callback;
static char g_name[260];

static BOOL CALLBACK check_child(HWND window, LPARAM found) {
  wchar_t caption[64];
  size_t prefix_length = wcslen(k_prefix);
  if (GetWindowTextW(window, caption, 64) <= 0) return TRUE;
  if (wcsncmp(caption, k_prefix, prefix_length) != 0) return TRUE;
  *(uintptr_t*)found = (uintptr_t)_wcstoui64(caption + prefix_length, NULL, 10);
  return FALSE;
}

static BOOL CALLBACK check_top(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) EnumChildWindows(window, check_child, found);
  return *(uintptr_t*)found == 0;
}

/* The setup program's callback, found once: the address after the prefix, in decimal. */
static host_callback find_callback(void) {
  uintptr_t address = 0;
  if (g_callback == NULL) {
    EnumWindows(check_top, (LPARAM)&address);
    g_callback = (host_callback)address;
  }
  return g_callback;
}

/* Argument 1 of the package's descriptor: a text (文本型), 0 when the package left it empty. */
__declspec(dllexport) intptr_t WINAPI plugin_start(const char* name) {
  host_callback callback = find_callback();
  if (name == NULL) return 0;
  strncpy(g_name, name, sizeof g_name - 1);
  if (callback != NULL) callback(1021, (intptr_t)g_name, 0);
  return 0;
}

/* Every message of the setup program: the number, then its parameters (the rest are 0). */
__declspec(dllexport) intptr_t WINAPI
    lanfeng_msg(intptr_t message, intptr_t first, intptr_t second) {
  if (message == 1002 && second == 1 && strcmp(g_name, "stay") == 0) return 1;
  return 0;
}
