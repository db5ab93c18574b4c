// link_reader LINK...: for each .lnk file, loads it through IShellLinkW and IPersistFile and
// prints one "key=value" line per property, UTF-8, then an empty line:
//   path, target, arguments, workdir, icon (path,index), description, show (the show command).
// Exit code 0 when every link was read, 1 otherwise. A test program: the product itself reads
// no links.
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<std::size_t>(n - 1), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

void print(const char* key, const wchar_t* value) {
  const std::string text = utf8(value);
  std::printf("%s=%s\n", key, text.c_str());
}

bool read_link(const wchar_t* path) {
  IShellLinkW* link = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
    return false;
  }
  IPersistFile* file = nullptr;
  bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(path, STGM_READ));
  if (ok) {
    wchar_t buffer[4096];
    print("path", path);
    // The target from the item list: Wine keeps the path text of a link only in the ANSI code
    // page, the item list in UTF-16.
    buffer[0] = 0;
    PIDLIST_ABSOLUTE items = nullptr;
    if (SUCCEEDED(link->GetIDList(&items)) && items != nullptr) {
      if (!::SHGetPathFromIDListW(items, buffer)) buffer[0] = 0;
      ::CoTaskMemFree(items);
    }
    if (buffer[0] == 0) link->GetPath(buffer, 4096, nullptr, SLGP_RAWPATH);
    print("target", buffer);
    buffer[0] = 0;
    link->GetArguments(buffer, 4096);
    print("arguments", buffer);
    buffer[0] = 0;
    link->GetWorkingDirectory(buffer, 4096);
    print("workdir", buffer);
    buffer[0] = 0;
    int index = 0;
    link->GetIconLocation(buffer, 4096, &index);
    std::printf("icon=%s,%d\n", utf8(buffer).c_str(), index);
    buffer[0] = 0;
    link->GetDescription(buffer, 4096);
    print("description", buffer);
    int show = -1;
    link->GetShowCmd(&show);
    std::printf("show=%d\n\n", show);
  }
  if (file != nullptr) file->Release();
  link->Release();
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (FAILED(::CoInitialize(nullptr))) return 2;
  int code = 0;
  for (int i = 1; i < argc; ++i) {
    if (!read_link(argv[i])) {
      std::fprintf(stderr, "cannot read %s\n", utf8(argv[i]).c_str());
      code = 1;
    }
  }
  std::fflush(stdout);
  ::CoUninitialize();
  return code;
}
