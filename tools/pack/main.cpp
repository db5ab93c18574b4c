// pack: builds installer packages and the stored forms of their companion files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "package_builder.h"
#include "plugin_files.h"

namespace {

constexpr const char* k_usage =
    "usage:\n"
    "  pack build --image SETUP.EXE --payload DIR|ARCHIVE.7z --config DIR --key HEX6\n"
    "             -o PACKAGE [--tag TAG] [--no-key-patch]\n"
    "      Writes SETUP.EXE (up to any tag section it already has) with the KEY/250 resource\n"
    "      set to the three key bytes, the tag section (default jev-1), the payload (a\n"
    "      directory is compressed with 7zz) and the configuration directory as an encrypted\n"
    "      7z archive whose password is the MD5 hex of the key. A payload whose entry names\n"
    "      have characters outside code page 936, or whose methods the installer does not\n"
    "      decode (BZip2, PPMd, ...), is refused.\n"
    "      --no-key-patch: leave the image as it is (test images without a KEY resource).\n"
    "  pack store jevreg|guitext|except PLAIN OUTPUT\n"
    "      Writes a companion file in its stored form: packed JEVREG.db, or GUItext.ini /\n"
    "      Except.ini encrypted with the built-in DES passwords.\n"
    "  pack plugins -o CONFIG_DIR [--plain] {--dll DLL --export NAME [--mode 0|1|2]\n"
    "               [--int N | --text TEXT | --bytes HEX | --none]...}...\n"
    "      Writes JEVDLL.db (packed unless --plain) and JEVDLL_s.ini into CONFIG_DIR: one\n"
    "      segment per --dll, its load-time export, the arguments of that call in order\n"
    "      (--none passes 0) and the run mode it loads in (0 install, 1 uninstall, 2 both).\n";

int usage_error(const char* what) {
  std::fprintf(stderr, "pack: %s\n%s", what, k_usage);
  return 2;
}

int failure(const std::string& error) {
  std::fprintf(stderr, "pack: %s\n", error.c_str());
  return 1;
}

int run_build(int argc, char** argv) {
  jev::tools::PackOptions options;
  std::string key_hex;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--no-key-patch") {
      options.patch_key = false;
      continue;
    }
    if (i + 1 >= argc) return usage_error(("missing value after " + arg).c_str());
    std::string value = argv[++i];
    if (arg == "--image")
      options.image_path = value;
    else if (arg == "--payload")
      options.payload_path = value;
    else if (arg == "--config")
      options.config_dir = value;
    else if (arg == "--key")
      key_hex = value;
    else if (arg == "-o")
      options.output_path = value;
    else if (arg == "--tag")
      options.tag = value;
    else
      return usage_error(("unknown option " + arg).c_str());
  }
  if (options.image_path.empty() || options.payload_path.empty() || options.config_dir.empty() ||
      options.output_path.empty() || key_hex.empty()) {
    return usage_error("build needs --image, --payload, --config, --key and -o");
  }
  if (!jev::tools::parse_key_hex(key_hex, options.key)) {
    return usage_error("--key takes six hexadecimal digits (three bytes)");
  }
  std::string error;
  return jev::tools::build_package(options, error) ? 0 : failure(error);
}

int run_plugins(int argc, char** argv) {
  std::vector<jev::tools::PluginOptions> plugins;
  std::string output;
  bool packed = true;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--plain") {
      packed = false;
      continue;
    }
    if (arg == "--none" && !plugins.empty()) {
      plugins.back().arguments.push_back({"none", ""});
      continue;
    }
    if (i + 1 >= argc) return usage_error(("missing value after " + arg).c_str());
    const std::string value = argv[++i];
    if (arg == "-o") {
      output = value;
    } else if (arg == "--dll") {
      plugins.push_back({value, "", {}, 2});
    } else if (plugins.empty()) {
      return usage_error((arg + " before the first --dll").c_str());
    } else if (arg == "--export") {
      plugins.back().export_name = value;
    } else if (arg == "--mode") {
      plugins.back().mode = std::atoi(value.c_str());
    } else if (arg == "--int" || arg == "--text" || arg == "--bytes") {
      plugins.back().arguments.push_back({arg.substr(2), value});
    } else {
      return usage_error(("unknown option " + arg).c_str());
    }
  }
  if (output.empty() || plugins.empty()) return usage_error("plugins needs -o and --dll");
  std::string error;
  return jev::tools::write_plugin_files(plugins, output, packed, error) ? 0 : failure(error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage_error("no command");
  if (std::strcmp(argv[1], "build") == 0) return run_build(argc, argv);
  if (std::strcmp(argv[1], "plugins") == 0) return run_plugins(argc, argv);
  if (std::strcmp(argv[1], "store") == 0) {
    if (argc != 5) return usage_error("store takes KIND PLAIN OUTPUT");
    std::string error;
    return jev::tools::store_companion_file(argv[2], argv[3], argv[4], error) ? 0 : failure(error);
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(k_usage, stdout);
    return 0;
  }
  return usage_error("unknown command");
}
