/* The plug-in of the end-to-end test. Load-time entry plugin_init(refuse, log_path, bytes,
 * exclude): `refuse` is the message number this plug-in answers 1 to (0: none), every call is
 * appended to the file `log_path` as one line, the first four of `bytes` are logged in hex, and
 * `exclude` (when given) is sent to the setup program's callback: in the installer as message
 * 1021 so that the install leaves that file out, in the uninstaller (whose callback window is
 * the "x_" one) as message 2002, the list of files the uninstall keeps. lanfeng_msg logs
 * "msg N P1 P2" and answers 1 to `refuse`.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

typedef intptr_t(WINAPI* host_callback)(intptr_t message, intptr_t param, intptr_t reserved);

static const wchar_t k_prefix[] = L"\u5907\u7528\u7684\u4F20\u9012\u6D88\u606FI_";
static const wchar_t k_uninstall_prefix[] = L"\u5907\u7528\u7684\u4F20\u9012\u6D88\u606Fx_";
static const wchar_t* g_wanted = k_prefix;

static intptr_t g_refuse;
static char g_log[MAX_PATH];

static void log_line(const char* line) {
  FILE* file = g_log[0] ? fopen(g_log, "ab") : NULL;
  if (file == NULL) return;
  fprintf(file, "%s\r\n", line);
  fclose(file);
}

static BOOL CALLBACK check_child(HWND window, LPARAM found) {
  wchar_t caption[64];
  size_t length = wcslen(g_wanted);
  if (GetWindowTextW(window, caption, 64) <= 0 || wcsncmp(caption, g_wanted, length) != 0) {
    return TRUE;
  }
  *(uintptr_t*)found = (uintptr_t)_wcstoui64(caption + length, NULL, 10);
  return FALSE;
}

static BOOL CALLBACK check_top(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) EnumChildWindows(window, check_child, found);
  return *(uintptr_t*)found == 0;
}

__declspec(dllexport) intptr_t WINAPI plugin_init(intptr_t refuse, const char* log_path,
                                                  const unsigned char* bytes, const char* exclude) {
  char line[600];
  uintptr_t address = 0;
  intptr_t message = 1021;
  g_refuse = refuse;
  if (log_path != NULL) strncpy(g_log, log_path, sizeof g_log - 1);
  g_wanted = k_uninstall_prefix;
  EnumWindows(check_top, (LPARAM)&address);
  if (address != 0) {
    message = 2002;
  } else {
    g_wanted = k_prefix;
    EnumWindows(check_top, (LPARAM)&address);
  }
  snprintf(line, sizeof line, "init %ld %s %02x%02x%02x%02x %s callback=%s", (long)refuse,
           log_path ? log_path : "-", bytes ? bytes[0] : 0, bytes ? bytes[1] : 0,
           bytes ? bytes[2] : 0, bytes ? bytes[3] : 0, exclude ? exclude : "-",
           address ? (message == 2002 ? "uninstall" : "found") : "missing");
  log_line(line);
  if (exclude != NULL && address != 0) {
    ((host_callback)address)(message, (intptr_t)exclude, 0);
  }
  return 0;
}

__declspec(dllexport) intptr_t WINAPI
    lanfeng_msg(intptr_t message, intptr_t first, intptr_t second) {
  char line[100];
  snprintf(line, sizeof line, "msg %ld %ld %ld", (long)message, (long)first, (long)second);
  log_line(line);
  return message == g_refuse ? 1 : 0;
}
