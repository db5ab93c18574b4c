/* The plug-in of the end-to-end tests. Load-time entry plugin_init(refuse, log_path, bytes,
 * exclude, crash): `refuse` is the message number this plug-in answers 1 to (0: none), every
 * call is appended to the file `log_path` as one line, the first four of `bytes` are logged in
 * hex, and `exclude` (when given) is sent to the setup program's callback: in the installer as
 * message 1021 so that the install leaves that file out, in the uninstaller (whose callback
 * window is the "x_" one) as message 2002, the list of files the uninstall keeps. The callback
 * window is looked up through both text calls: a second line "lookup ansi=N unicode=M same"
 * counts the windows whose caption GetWindowTextA gives as the GBK prefix and those whose
 * caption GetWindowTextW gives as the UTF-16 one ("same": they all name one address).
 * `crash` 1 makes the load-time call crash, 2 the first lanfeng_msg (after logging it).
 * lanfeng_msg logs "msg N P1 P2" and answers 1 to `refuse`.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

typedef intptr_t(WINAPI* host_callback)(intptr_t message, intptr_t param, intptr_t reserved);

/* 备用的传递消息I_ and 备用的传递消息x_, in UTF-16 and in GBK. */
static const wchar_t k_prefix[] = L"\u5907\u7528\u7684\u4F20\u9012\u6D88\u606FI_";
static const wchar_t k_uninstall_prefix[] = L"\u5907\u7528\u7684\u4F20\u9012\u6D88\u606Fx_";
static const char k_prefix_gbk[] = "\xB1\xB8\xD3\xC3\xB5\xC4\xB4\xAB\xB5\xDD\xCF\xFB\xCF\xA2I_";
static const char k_uninstall_prefix_gbk[] =
    "\xB1\xB8\xD3\xC3\xB5\xC4\xB4\xAB\xB5\xDD\xCF\xFB\xCF\xA2x_";

/* What one lookup over the process's child windows found. */
struct lookup {
  const wchar_t* wide_prefix;
  const char* gbk_prefix;
  uintptr_t address; /* the first address found, 0 for none */
  int ansi, unicode; /* windows matched by GetWindowTextA / GetWindowTextW */
  int same;          /* every match named `address` */
};

static intptr_t g_refuse;
static intptr_t g_crash;
static char g_log[MAX_PATH];

static void log_line(const char* line) {
  FILE* file = g_log[0] ? fopen(g_log, "ab") : NULL;
  if (file == NULL) return;
  fprintf(file, "%s\r\n", line);
  fclose(file);
}

static void note_address(struct lookup* found, uintptr_t address) {
  if (found->address == 0) found->address = address;
  if (address != found->address) found->same = 0;
}

static BOOL CALLBACK check_child(HWND window, LPARAM param) {
  struct lookup* found = (struct lookup*)param;
  wchar_t wide_caption[64];
  char caption[64];
  size_t wide_length = wcslen(found->wide_prefix), length = strlen(found->gbk_prefix);
  if (GetWindowTextW(window, wide_caption, 64) > 0 &&
      wcsncmp(wide_caption, found->wide_prefix, wide_length) == 0) {
    ++found->unicode;
    note_address(found, (uintptr_t)_wcstoui64(wide_caption + wide_length, NULL, 10));
  }
  if (GetWindowTextA(window, caption, 64) > 0 && strncmp(caption, found->gbk_prefix, length) == 0) {
    ++found->ansi;
    note_address(found, (uintptr_t)_strtoui64(caption + length, NULL, 10));
  }
  return TRUE;
}

static BOOL CALLBACK check_top(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId()) EnumChildWindows(window, check_child, found);
  return TRUE;
}

static struct lookup find_callback(const wchar_t* wide_prefix, const char* gbk_prefix) {
  struct lookup found = {wide_prefix, gbk_prefix, 0, 0, 0, 1};
  EnumWindows(check_top, (LPARAM)&found);
  return found;
}

static void crash(void) {
  volatile int* nowhere = NULL;
  *nowhere = 1;
}

__declspec(dllexport) intptr_t WINAPI
    plugin_init(intptr_t refuse, const char* log_path, const unsigned char* bytes,
                const char* exclude, intptr_t crash_at) {
  char line[600];
  intptr_t message = 2002;
  struct lookup found = find_callback(k_uninstall_prefix, k_uninstall_prefix_gbk);
  g_refuse = refuse;
  g_crash = crash_at;
  if (log_path != NULL) strncpy(g_log, log_path, sizeof g_log - 1);
  if (found.address == 0) {
    message = 1021;
    found = find_callback(k_prefix, k_prefix_gbk);
  }
  snprintf(line, sizeof line, "init %ld %s %02x%02x%02x%02x %s callback=%s", (long)refuse,
           log_path ? log_path : "-", bytes ? bytes[0] : 0, bytes ? bytes[1] : 0,
           bytes ? bytes[2] : 0, bytes ? bytes[3] : 0, exclude ? exclude : "-",
           found.address ? (message == 2002 ? "uninstall" : "found") : "missing");
  log_line(line);
  snprintf(line, sizeof line, "lookup ansi=%d unicode=%d%s", found.ansi, found.unicode,
           found.same ? " same" : " different");
  log_line(line);
  if (crash_at == 1) crash();
  if (exclude != NULL && found.address != 0) {
    ((host_callback)found.address)(message, (intptr_t)exclude, 0);
  }
  return 0;
}

__declspec(dllexport) intptr_t WINAPI
    lanfeng_msg(intptr_t message, intptr_t first, intptr_t second) {
  char line[100];
  snprintf(line, sizeof line, "msg %ld %ld %ld", (long)message, (long)first, (long)second);
  log_line(line);
  if (g_crash == 2) crash();
  return message == g_refuse ? 1 : 0;
}
