// pack: builds installer packages and the stored forms of their companion files.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "common/codepage.h"
#include "host_path.h"
#include "image_machine.h"
#include "package_builder.h"
#include "plugin_files.h"
#include "project.h"
#include "seven_zip_tool.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// This tool's version; raised with every change to what it writes into a package.
constexpr const char* k_version = "1.1";

constexpr const char* k_usage =
    "usage:\n"
    "  pack build PROJECT.toml [--image SETUP.EXE] [--key HEX6] [--7z 7Z.EXE] [--one-block]\n"
    "             [--quiet] -o PACKAGE\n"
    "      Builds the package a project file describes (see the README, \"Project file\").\n"
    "      Every problem of the project is reported, with its line, before anything is\n"
    "      written. The image defaults to the setup.exe built beside this tool; the key is\n"
    "      random unless the project or --key gives one. The payload directory is compressed\n"
    "      with 7zz (Linux) or 7z.exe (Windows) from PATH, or the archiver --7z names, as\n"
    "      LZMA2 in 16 MiB blocks that the installer decodes on several threads;\n"
    "      --one-block (or payload.one_block in the project) makes one solid block instead:\n"
    "      a slightly smaller package, unpacked on one thread. On a terminal the archiver\n"
    "      shows its progress; a summary of the package follows (the image and its bitness\n"
    "      included). --quiet: only errors and warnings.\n"
    "  pack build --image SETUP.EXE --payload DIR|ARCHIVE.7z --config DIR --key HEX6\n"
    "             -o PACKAGE [--tag TAG] [--no-key-patch] [--one-block]\n"
    "      Writes SETUP.EXE (up to any tag section it already has) with the KEY/250 resource\n"
    "      set to the three key bytes, the tag section (default jev-1), the payload (a\n"
    "      directory is compressed with 7zz) and the configuration directory as an encrypted\n"
    "      7z archive whose password is the MD5 hex of the key. A payload whose entry names\n"
    "      have characters outside code page 936, or whose methods the installer does not\n"
    "      decode (Deflate64, ...), is refused.\n"
    "      --no-key-patch: leave the image as it is (test images without a KEY resource).\n"
    "  pack payload DIR -o ARCHIVE.7z [--one-block] [--7z 7Z.EXE] [--quiet]\n"
    "      Writes just the payload archive that build makes of DIR, with the same checks.\n"
    "  pack store jevreg|guitext|except PLAIN OUTPUT\n"
    "      Writes a companion file in its stored form: packed JEVREG.db, or GUItext.ini /\n"
    "      Except.ini encrypted with the built-in DES passwords.\n"
    "  pack plugins -o CONFIG_DIR [--plain] {--dll DLL --export NAME [--mode 0|1|2]\n"
    "               [--int N | --text TEXT | --bytes HEX | --none]...}...\n"
    "      Writes JEVDLL.db (packed unless --plain) and JEVDLL_s.ini into CONFIG_DIR: one\n"
    "      segment per --dll, its load-time export, the arguments of that call in order\n"
    "      (--none passes 0) and the run mode it loads in (0 install, 1 uninstall, 2 both).\n"
    "  pack --version\n";

// Exit code 2 marks a wrong command line, as against 1 for work that failed. Callers may pass the
// c_str() of a joined temporary, since it lives until the call is over.
int usage_error(const char* what) {
  std::fprintf(stderr, "pack: %s\n%s", what, k_usage);
  return 2;
}

// For errors in the work itself: the message is printed without the usage text, which would not
// help here.
int failure(const std::string& error) {
  std::fprintf(stderr, "pack: %s\n", error.c_str());
  return 1;
}

namespace fs = std::filesystem;

// Set by run_pack before any command runs. Only the Windows branch of default_image reads it.
std::string g_program_path;  // this program, UTF-8

// The installer image built with this tool: setup.exe beside it, else the Windows builds of
// this checkout (the shipping 32-bit one first).
std::string default_image() {
  // The calls below take this error code, so a path that cannot be looked up does not throw.
  std::error_code ec;
#ifdef _WIN32
  // Built from argv[0]; a relative path is completed with the current directory.
  const fs::path self = fs::absolute(jev::tools::host_path(g_program_path), ec);
#else
  // The link leads to the running executable however the tool was called, so argv[0] is not
  // needed.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
#endif
  std::vector<fs::path> candidates;
  // Left out when the tool's own path could not be found; the other candidates can still match.
  if (!ec) candidates.push_back(self.parent_path() / "setup.exe");
#if defined(JEV_SOURCE_DIR) && !defined(_WIN32)
  // These paths are compiled in, and only when the build defines JEV_SOURCE_DIR.
  candidates.push_back(fs::path(JEV_SOURCE_DIR) / "build/win32/src/app/setup.exe");
  candidates.push_back(fs::path(JEV_SOURCE_DIR) / "build/win64/src/app/setup.exe");
#endif
  // The first candidate that is a regular file wins, so their order is the order of preference. An
  // empty result means that none exists, which the caller reports as a problem.
  for (const fs::path& candidate : candidates) {
    if (fs::is_regular_file(candidate, ec)) return jev::tools::utf8_path(candidate);
  }
  return {};
}

// Each byte is the low eight bits of one number from the device. A byte may be 0x00, so the key
// has to be handled as a string with a length, not as C text.
std::string random_key() {
  std::random_device device;
  std::string key;
  for (int i = 0; i < 3; ++i) key += static_cast<char>(device() & 0xFF);
  return key;
}

// The title is padded to 12 columns to line up with the other lines of the summary. An empty list
// prints just its count, 0.
void print_list(const char* title, const std::vector<std::string>& items) {
  std::printf("  %-12s %zu\n", title, items.size());
  for (const std::string& item : items) std::printf("    %s\n", item.c_str());
}

// Progress goes to a person watching, not into a log.
bool stderr_is_terminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

// pack build PROJECT.toml, as the command line asks for it.
struct ProjectBuild {
  std::string project_path, image, key_hex, output;
  bool one_block = false;
  bool quiet = false;
  bool default_image = false;  // no --image: the one found beside this tool
};

// The image line of the summary: which setup.exe and its bitness, and what the default 32-bit
// image means for trying the package out under a 64-bit-only Wine.
void print_image(const ProjectBuild& request) {
  const int bits = jev::tools::image_file_bits(request.image);
  std::printf("  %-12s %s (%s)\n", "image", request.image.c_str(),
              bits == 32   ? "32-bit"
              : bits == 64 ? "64-bit"
                           : "not a known PE image");
  if (request.default_image && bits == 32) {
    std::printf("  %-12s %s\n", "note",
                "the default image is the 32-bit installer, which a 64-bit-only Wine cannot run; "
                "give --image with the 64-bit setup.exe (build/win64/src/app/setup.exe) to try "
                "the package there");
  }
}

void print_summary(const ProjectBuild& request, const jev::tools::Project& project,
                   const jev::tools::PackOptions& options) {
  const jev::tools::ProjectSummary& s = project.summary;
  std::error_code ec;
  std::printf("%s: %s %s\n", request.output.c_str(), s.product.c_str(), s.version.c_str());
  print_image(request);
  std::printf("  %-12s %s\n", "installs to", s.location.empty() ? "(asks)" : s.location.c_str());
  std::printf("  %-12s %s\n", "payload", project.payload.c_str());
  std::printf("  %-12s %s\n", "compression",
              fs::is_directory(jev::tools::host_path(project.payload), ec)
                  ? jev::tools::describe_layout(options.payload_layout).c_str()
                  : "the given 7z archive as it is");
  print_list("shortcuts", s.shortcuts);
  print_list("registry", s.registry);
  print_list("programs", s.programs);
  print_list("plug-ins", s.plugins);
  std::printf("  %-12s %s\n", "version info",
              jev::tools::describe_identity(project.identity).c_str());
  std::printf("  %-12s %s\n", "uninstaller", s.uninstaller ? "yes" : "no");
  std::printf("  %-12s %02x%02x%02x\n", "key", static_cast<unsigned char>(options.key[0]),
              static_cast<unsigned char>(options.key[1]),
              static_cast<unsigned char>(options.key[2]));
}

// The options after PROJECT.toml; false after a usage error has been reported (`code` set).
bool parse_project_build(int argc, char** argv, ProjectBuild& request, int& code) {
  request.project_path = argv[2];
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--one-block" || arg == "--quiet") {
      (arg == "--quiet" ? request.quiet : request.one_block) = true;
      continue;
    }
    if (i + 1 >= argc) {
      code = usage_error(("missing value after " + arg).c_str());
      return false;
    }
    const std::string value = argv[++i];
    if (arg == "--image") {
      request.image = value;
    } else if (arg == "--key") {
      request.key_hex = value;
    } else if (arg == "--7z") {
      jev::tools::set_archiver(value);
    } else if (arg == "-o") {
      request.output = value;
    } else {
      code = usage_error(("unknown option " + arg).c_str());
      return false;
    }
  }
  if (request.output.empty()) {
    code = usage_error("build needs -o PACKAGE");
    return false;
  }
  return true;
}

// Everything that stops the build, found before any work: the project's problems, the image,
// the output's folder.
bool check_project_build(ProjectBuild& request, jev::tools::Project& project) {
  std::vector<jev::tools::Problem> problems;
  bool ok = jev::tools::read_project(request.project_path, project, problems);
  request.default_image = request.image.empty();
  if (request.image.empty()) request.image = default_image();
  std::error_code ec;
  if (request.image.empty()) {
    problems.push_back(
        {request.project_path, 0, "no setup.exe found beside pack: give --image", false});
    ok = false;
  } else if (!fs::is_regular_file(jev::tools::host_path(request.image), ec)) {
    problems.push_back({request.project_path, 0, "--image: not found: " + request.image, false});
    ok = false;
  }
  std::string error;
  if (!jev::tools::check_output_path(request.output, error)) {
    problems.push_back({request.project_path, 0, "-o: " + error, false});
    ok = false;
  }
  for (const jev::tools::Problem& problem : problems) {
    std::fprintf(stderr, "%s\n", jev::tools::format_problem(problem).c_str());
  }
  if (!ok) std::fprintf(stderr, "pack: nothing written\n");
  return ok;
}

// pack build PROJECT.toml: checks everything first, then writes the configuration into a
// scratch directory and builds the package from it.
int run_project_build(int argc, char** argv) {
  ProjectBuild request;
  int code = 0;
  if (!parse_project_build(argc, argv, request, code)) return code;
  jev::tools::PackOptions options;
  if (!request.key_hex.empty() && !jev::tools::parse_key_hex(request.key_hex, options.key)) {
    return usage_error("--key takes six hexadecimal digits (three bytes)");
  }
  jev::tools::Project project;
  if (!check_project_build(request, project)) return 1;
  jev::tools::BuildReport report;
  report.random_key = options.key.empty() && project.key.empty();
  if (options.key.empty()) options.key = project.key.empty() ? random_key() : project.key;
  const std::string scratch = jev::tools::make_scratch_dir("jevproject.");
  if (scratch.empty()) return failure("cannot create a scratch directory");
  std::error_code ec;
  const bool compresses = fs::is_directory(jev::tools::host_path(project.payload), ec);
  options.image_path = request.image;
  options.payload_path = project.payload;
  options.payload_password = project.archive_password;
  options.payload_layout.one_block = request.one_block || project.one_block;
  options.payload_layout.show_progress = !request.quiet && compresses && stderr_is_terminal();
  options.config_dir = scratch;
  options.output_path = request.output;
  options.identity = project.identity;
  options.volumes = project.volumes;
  options.report = &report;
  if (options.payload_layout.show_progress) {
    std::fprintf(stderr, "pack: compressing %s\n", project.payload.c_str());
  }
  std::string error;
  const bool built = jev::tools::write_config_dir(project.config, scratch, error) &&
                     jev::tools::build_package(options, error);
  fs::remove_all(jev::tools::host_path(scratch), ec);
  if (!built) return failure(error);
  if (!request.quiet) {
    print_summary(request, project, options);
    for (const std::string& line : jev::tools::describe_build(report)) {
      std::printf("%s\n", line.c_str());
    }
  }
  return 0;
}

int run_build(int argc, char** argv) {
  // A first argument without a leading dash is taken as a project file, so "build app.toml -o
  // p.exe" goes there and "build --image ..." stays here.
  if (argc >= 3 && argv[2][0] != '-') return run_project_build(argc, argv);
  jev::tools::PackOptions options;
  std::string key_hex;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--no-key-patch") {
      options.patch_key = false;
      continue;
    }
    if (arg == "--one-block") {
      options.payload_layout.one_block = true;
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
  // This form has no defaults: no image is looked up and no key is made up. The key is required
  // even with --no-key-patch, because the password of the configuration archive comes from it.
  if (options.image_path.empty() || options.payload_path.empty() || options.config_dir.empty() ||
      options.output_path.empty() || key_hex.empty()) {
    return usage_error("build needs --image, --payload, --config, --key and -o");
  }
  // Stores the decoded bytes in options.key; the hexadecimal text is not used after this.
  if (!jev::tools::parse_key_hex(key_hex, options.key)) {
    return usage_error("--key takes six hexadecimal digits (three bytes)");
  }
  std::string error;
  // Success prints nothing in this form, unlike the project build with its summary.
  return jev::tools::build_package(options, error) ? 0 : failure(error);
}

// pack payload DIR -o ARCHIVE.7z [--one-block] [--7z 7Z.EXE]
int run_payload(int argc, char** argv) {
  std::string directory, output;
  jev::tools::PayloadLayout layout;
  bool quiet = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--one-block" || arg == "--quiet") {
      (arg == "--quiet" ? quiet : layout.one_block) = true;
      continue;
    }
    if (arg[0] != '-' && directory.empty()) {
      directory = arg;
      continue;
    }
    if (i + 1 >= argc) return usage_error(("missing value after " + arg).c_str());
    const std::string value = argv[++i];
    if (arg == "-o")
      output = value;
    else if (arg == "--7z")
      jev::tools::set_archiver(value);
    else
      return usage_error(("unknown option " + arg).c_str());
  }
  if (directory.empty() || output.empty()) return usage_error("payload needs DIR and -o ARCHIVE");
  std::string error;
  layout.show_progress = !quiet && stderr_is_terminal();
  if (!jev::tools::write_payload_archive(directory, output, "", layout, error)) {
    return failure(error);
  }
  if (!quiet) std::printf("%s: %s\n", output.c_str(), jev::tools::describe_layout(layout).c_str());
  return 0;
}

int run_plugins(int argc, char** argv) {
  // The order of the options counts: --dll opens a new entry, and the export, mode and arguments
  // that follow belong to the last entry. The arguments keep the order of the command line.
  std::vector<jev::tools::PluginOptions> plugins;
  std::string output;
  bool packed = true;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--plain") {
      packed = false;
      continue;
    }
    // The only argument kind without a value, so it is handled before a value is demanded. In
    // front of the first --dll it is not accepted here and ends in one of the errors below.
    if (arg == "--none" && !plugins.empty()) {
      plugins.back().arguments.push_back({"none", ""});
      continue;
    }
    if (i + 1 >= argc) return usage_error(("missing value after " + arg).c_str());
    const std::string value = argv[++i];
    if (arg == "-o") {
      output = value;
    } else if (arg == "--dll") {
      // Until the options say otherwise the export name is empty, there are no arguments and the
      // mode is 2, which loads the plug-in for both install and uninstall.
      plugins.push_back({value, "", {}, 2});
    } else if (plugins.empty()) {
      return usage_error((arg + " before the first --dll").c_str());
    } else if (arg == "--export") {
      plugins.back().export_name = value;
    } else if (arg == "--mode") {
      plugins.back().mode = std::atoi(value.c_str());
    } else if (arg == "--int" || arg == "--text" || arg == "--bytes") {
      // The kind is the option without its dashes: --int 5 becomes the pair "int" and "5". The
      // value stays text here.
      plugins.back().arguments.push_back({arg.substr(2), value});
    } else {
      return usage_error(("unknown option " + arg).c_str());
    }
  }
  if (output.empty() || plugins.empty()) return usage_error("plugins needs -o and --dll");
  std::string error;
  return jev::tools::write_plugin_files(plugins, output, packed, error) ? 0 : failure(error);
}

int run_pack(int argc, char** argv) {
  g_program_path = argc > 0 ? argv[0] : "";
  if (argc < 2) return usage_error("no command");
  if (std::strcmp(argv[1], "build") == 0) return run_build(argc, argv);
  if (std::strcmp(argv[1], "payload") == 0) return run_payload(argc, argv);
  if (std::strcmp(argv[1], "plugins") == 0) return run_plugins(argc, argv);
  if (std::strcmp(argv[1], "store") == 0) {
    if (argc != 5) return usage_error("store takes KIND PLAIN OUTPUT");
    std::string error;
    return jev::tools::store_companion_file(argv[2], argv[3], argv[4], error) ? 0 : failure(error);
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("pack %s (packages tagged jev-1)\n", k_version);
    return 0;
  }
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(k_usage, stdout);
    return 0;
  }
  return usage_error("unknown command");
}

}  // namespace

#ifdef _WIN32
// Windows hands over the arguments in UTF-16 (-municode); the tool works in UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  // All strings are stored before a pointer to one is taken. A push_back can move the earlier
  // strings, and with them the characters of short ones.
  for (int i = 0; i < argc; ++i) args.push_back(jev::tools::utf8_path(fs::path(argv[i])));
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  // Keeps the rule that argv[argc] is null; argc itself does not count this entry.
  pointers.push_back(nullptr);
  // The pointers lead into args, which lives until run_pack has returned.
  return run_pack(argc, pointers.data());
}
#else
int main(int argc, char** argv) {
  // The arguments go through unchanged and are used as UTF-8.
  return run_pack(argc, argv);
}
#endif
