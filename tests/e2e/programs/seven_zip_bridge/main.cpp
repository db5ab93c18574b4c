// A stand-in for 7z.exe under Wine: there is no Windows 7-Zip on the test machines, so this
// program starts the script named by JEV_BRIDGE_SCRIPT (a Linux shell script: Wine runs it as a
// Linux process) with a result file and its own arguments, waits until the script has written
// 7zz's exit code into that file, and exits with it. Wine does not let a Windows program wait
// for a Linux process, hence the file.
#include <process.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

int wmain(int argc, wchar_t** argv) {
  const wchar_t* script = _wgetenv(L"JEV_BRIDGE_SCRIPT");
  if (!script) {
    std::fputs("seven_zip_bridge: JEV_BRIDGE_SCRIPT is not set\n", stderr);
    return 2;
  }
  const fs::path result =
      fs::temp_directory_path() / ("bridge-" + std::to_string(std::random_device()()) + ".rc");
  // The C run time joins the arguments with blanks; quote each one.
  std::vector<std::wstring> quoted = {L"\"" + std::wstring(script) + L"\"",
                                      L"\"" + result.wstring() + L"\""};
  for (int i = 1; i < argc; ++i) quoted.push_back(L"\"" + std::wstring(argv[i]) + L"\"");
  std::vector<const wchar_t*> args;
  for (const std::wstring& arg : quoted) args.push_back(arg.c_str());
  args.push_back(nullptr);
  if (_wspawnv(_P_NOWAIT, script, args.data()) == -1) {
    std::fputs("seven_zip_bridge: the script did not start\n", stderr);
    return 2;
  }
  for (int waited = 0; waited < 1200; ++waited) {  // at most two minutes
    std::ifstream in(result);
    int code = -1;
    if (in >> code) {
      in.close();
      std::error_code ec;
      fs::remove(result, ec);
      return code;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fputs("seven_zip_bridge: no result from the script\n", stderr);
  return 2;
}
