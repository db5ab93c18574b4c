// Opens the wizard's main window in its default look (no skin from a package) on one page,
// or the unpacking window, and ends after a timer. Arguments: the page (1-4, 5 for the
// licence view, 6 for the unpacking window) and the time to stay open in milliseconds.
// Prints the main window handle at start and, at the end, the state of the licence box and
// whether page 2 is shown, so that a script can drive it with real input.
#include <cstdio>
#include <cwchar>

#include "config/state.h"
#include "platform/win32/ui_window_system_win32.h"
#include "platform/win32/win32_platform.h"
#include "ui/main_form.h"
#include "ui/ui_names.h"
#include "ui/unpacking_window.h"

namespace {

using namespace jev;

constexpr const char k_product[] = "\xCA\xBE\xC0\xFD\xC8\xED\xBC\xFE";  // 示例软件
constexpr const char k_status[] =
    "\xD5\xFD\xD4\xDA\xB0\xB2\xD7\xB0: \xCA\xBE\xC0\xFD\xCE\xC4\xBC\xFE.txt";  // 正在安装:
                                                                               // 示例文件.txt
constexpr const char k_licence[] =
    "\xD0\xED\xBF\xC9\xD0\xAD\xD2\xE9\r\n\r\n1. \xB1\xBE\xC8\xED\xBC\xFE\xBD\xF6\xB9\xA9\xD1\xDD"
    "\xCA\xBE\xA1\xA3\r\n2. \xCA\xB9\xD3\xC3\xBC\xB4\xB1\xED\xCA\xBE\xCD\xAC\xD2\xE2\xA1\xA3";
constexpr const char k_done[] =
    "\xA1\xCC\xD2\xD1\xB0\xB2\xD7\xB0\xCD\xEA\xB3\xC9 \xCA\xBE\xC0\xFD\xC8\xED\xBC\xFE 1.0";
constexpr const char k_run_option[] = "\xD4\xCB\xD0\xD0\xCA\xBE\xC0\xFD\xC8\xED\xBC\xFE";

int callback_stub(int, int, int) {
  return 0;
}

void fill_pages(config::State& state, ui::MainForm& main) {
  ui::Form& form = main.form();
  form.set_title(std::string(k_product) + "1.0");
  form.set_caption(ui::k_path_edit, "C:\\Program Files\\Demo");
  form.set_caption(ui::k_licence_edit, k_licence);
  form.set_caption(ui::k_disk_space_label, "Required: 1.5MB; free: 20GB");
  form.set_checked(ui::k_desktop_box, true);
  form.set_checked(ui::k_start_menu_box, true);
  state.product_name = k_product;
  state.product_version = "1.0";
  state.install_status_text = k_status;
  state.install_progress = 45;
}

void show(int page, ui::MainForm& main) {
  ui::Form& form = main.form();
  if (page == 5) return main.open_licence();
  if (page >= 3) main.show_page(3);
  if (page == 4) {
    main.show_page(4);
    form.set_visible(ui::k_info_label, true);
    form.set_caption(ui::k_info_label, k_done);
    form.clone(ui::k_option_template, "run_1", ui::k_skin_frame);
    form.set_place("run_1", {40, 308, 296, 24});
    form.set_caption("run_1", k_run_option);
    form.set_checked("run_1", true);
    form.set_visible("run_1", true);
    return;
  }
  if (page == 2) main.show_page(2);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int page = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 1;
  const long stay_ms = argc > 2 ? std::wcstol(argv[2], nullptr, 10) : 3000;
  platform::win32::Win32Platform real;
  platform::win32::Win32WindowSystem windows;
  platform::Platform platform = real.platform();
  config::State state;
  ui::UnpackingWindow unpacking(windows, real.system.own_path());
  ui::MainForm main(state, platform, windows);
  if (page == 6) {
    if (!unpacking.open()) return 2;
    unpacking.on_unpack_progress(42);
  } else {
    if (!main.create()) return 2;
    main.publish_callback(ui::k_host_callback_prefix,
                          reinterpret_cast<std::uintptr_t>(&callback_stub));
    main.apply_initial_layout();
    fill_pages(state, main);
    show(page, main);
    main.set_window_visible(true);
    main.start_taskbar_progress();
    std::printf("window %llu\n", static_cast<unsigned long long>(main.form().window()->handle()));
  }
  std::fflush(stdout);
  windows.start_timer(static_cast<std::uint32_t>(stay_ms), [&] { windows.quit(0); });
  const int code = windows.run_message_loop();
  // What the user's input changed, for the test script.
  std::printf("licence %d page2 %d\n", main.form().value(ui::k_licence_box),
              main.form().visible(ui::k_path_edit) ? 1 : 0);
  return code;
}
