// setupx info / config: what a setup package holds (tag, sections, whether the configuration
// archive opens) and its configuration files written out, the stored companion files also in
// plain form as NAME.plain. The configuration password is the MD5 of the package's KEY
// resource unless -p gives one.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "archive/extractor.h"
#include "common/bytes.h"
#include "common/codepage.h"
#include "common/des_text.h"
#include "common/digest.h"
#include "common/packed_data.h"
#include "package/archive_signature.h"
#include "package/markers.h"
#include "package/section_reader.h"
#include "package/section_writer.h"
#include "package/temp_name.h"
#include "pe_resource.h"
#include "project.h"
#include "setupx/commands.h"
#include "setupx/package_volumes.h"
#include "setupx/posix_file_system.h"
#include "ui/plugin_store.h"

namespace jev::setupx {
namespace {

// Temporary names tried for the configuration archive before giving up.
constexpr int k_temp_file_attempts = 64;

// The few system services the section readers use, from the host.
class HostSystem : public platform::System {
 public:
  // Questions about the Windows environment, folders, user and command line get empty answers, as
  // the host has no counterpart to offer.
  std::optional<std::string> environment(const std::string&) override { return std::nullopt; }
  std::string special_folder(int) override { return {}; }
  std::string windows_directory() override { return {}; }
  std::string user_name() override { return {}; }
  platform::WindowsVersion version() override { return {}; }
  bool is_64bit_windows() override { return true; }
  bool is_64bit_process() override { return true; }
  std::uint32_t tick_count() override {
    // Milliseconds of a monotonic clock cut to 32 bits, so the count wraps after about 49.7 days.
    // An unsigned difference of two counts still gives the right interval across one wrap.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }
  void sleep_ms(std::uint32_t ms) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  std::string own_path() override { return {}; }
  std::string own_command_line() override { return {}; }
  platform::Bytes own_resource(const std::string&, int) override { return {}; }
  [[noreturn]] void exit_process(int code) override { std::exit(code); }
};

// The result of parse for info, config and project. Texts are converted to GBK here once, so the
// commands pass them to the engine unchanged and convert back only for messages and host paths.
struct PackageArguments {
  std::string package;  // GBK, as the engine takes paths
  std::string output;   // GBK; empty when -o was not given
  // GBK; without a value, config_password derives the password from the package.
  std::optional<std::string> password;
};

// Accepts one package and the two switches, in any order. A repeated switch replaces the earlier
// value, while a second package is refused as unexpected.
std::optional<PackageArguments> parse(const Arguments& args) {
  PackageArguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool has_value = i + 1 < args.size();
    // "-o" as the last argument has no value and is too short for the attached form, so it falls
    // through to the final branch and is reported as unexpected. "-p" behaves the same way.
    if (arg == "-o" && has_value) {
      parsed.output = common::utf8_to_gbk(args[++i]);
    } else if (arg.rfind("-o", 0) == 0 && arg.size() > 2) {
      parsed.output = common::utf8_to_gbk(arg.substr(2));
    } else if (arg == "-p" && has_value) {
      parsed.password = common::utf8_to_gbk(args[++i]);
    } else if (arg.rfind("-p", 0) == 0 && arg.size() > 2) {
      parsed.password = common::utf8_to_gbk(arg.substr(2));
    } else if (parsed.package.empty() && (arg.empty() || arg[0] != '-')) {
      parsed.package = common::utf8_to_gbk(arg);
    } else {
      std::fprintf(stderr, "setupx: unexpected argument %s\n", arg.c_str());
      return std::nullopt;
    }
  }
  // An empty argument is taken by the package branch but leaves package empty, so it too ends
  // here.
  if (parsed.package.empty()) return std::nullopt;
  return parsed;
}

// The state one command run shares between its helpers. io is built from files and system, so both
// must stay declared above it: members are initialised in declaration order.
struct Session {
  PosixFileSystem files;
  HostSystem system;
  package::Io io{files, system, nullptr};
  // One counter for the whole run, handed to new_temp_name for each temporary archive.
  std::uint32_t temp_counter = 0;
};

void print_span(const char* name, const std::optional<package::SectionSpan>& span) {
  if (!span) {
    std::printf("%-22s missing\n", name);
    return;
  }
  // marker_at counts from 1 and content_at from 0, so only the first is lowered by one: a marker
  // at the very start of the file has marker_at 1 and prints as offset 0.
  std::printf("%-22s offset %lld, content at %lld, %lld bytes\n", name,
              static_cast<long long>(span->marker_at - 1), static_cast<long long>(span->content_at),
              static_cast<long long>(span->content_size));
}

// The password given with -p, or the MD5 hex of the image's KEY/250 resource.
std::optional<std::string> config_password(Session& s, const PackageArguments& args,
                                           std::string& error) {
  // A given password wins, and the package image is then not read at all.
  if (args.password) return args.password;
  package::Bytes image = package::copy_image_before_tag(s.io, args.package);
  std::string bytes = common::to_text(image);
  auto span = tools::find_named_type_resource(bytes, "KEY", 250, error);
  if (!span) return std::nullopt;
  // Only the resource's own bytes are hashed, not the headers around them. The view avoids a copy
  // and points into bytes, which outlives the call.
  return common::md5_hex(std::string_view(bytes).substr(span->offset, span->size));
}

// The configuration section written to a temporary file with its signature repaired; empty
// when the package has none.
std::string config_archive_file(Session& s, const PackageArguments& args) {
  package::Bytes section = package::read_section_backward(s.io, args.package, package::k_config_end,
                                                          package::k_config_start);
  if (section.empty()) return {};
  // Created only when new: two runs started in the same millisecond draw the same name.
  for (int attempt = 0; attempt < k_temp_file_attempts; ++attempt) {
    std::string path = package::new_temp_name(s.io, s.files.temp_folder(), s.temp_counter);
    if (path.empty()) return {};
    path += ".7z";
    auto file = s.files.open(path, platform::Access::write, platform::Share::none,
                             platform::Disposition::create_new);
    if (!file && s.files.last_error() == platform::k_error_file_exists) continue;
    if (!file || !file->write(section.data(), section.size())) return {};
    file.reset();
    package::restore_archive_signature(s.io, path, 0);
    return path;
  }
  return {};
}

// Returns the exit code along with printing, so a command can end with "return fail(...)". The
// code is the same for every failure reported this way.
int fail(const std::string& what) {
  std::fprintf(stderr, "setupx: %s\n", what.c_str());
  return k_exit_not_opened;
}

// "opens, N entries" or the reason it does not.
bool describe_config_archive(Session& s, const PackageArguments& args, std::string& line) {
  // On false, line holds the reason, which cmd_info prints and also uses in its final message.
  std::string error;
  std::optional<std::string> password = config_password(s, args, error);
  if (!password) {
    line = "cannot be checked: " + error + " (give -p PASSWORD)";
    return false;
  }
  std::string path = config_archive_file(s, args);
  if (path.empty()) {
    line = "missing";
    return false;
  }
  archive::OpenResult opened =
      archive::open_archive(s.files, path, archive::password_context(password));
  // Removed before the result is looked at, so neither outcome leaves the temporary archive
  // behind. The entry count below comes from the database already in memory.
  s.files.remove_file(path);
  if (!opened.archive) {
    line = "does not open: " + opened.message;
    return false;
  }
  line = "opens, " + std::to_string(opened.archive->db.files.size()) + " entries";
  return true;
}

// NAME.plain beside each stored companion file that decodes.
int write_plain_companions(Session& s, const std::string& dir) {
  // Pairs a file name with its decoder. The lambdas below capture nothing, which is what lets them
  // convert to plain function pointers.
  struct Companion {
    const char* name;
    std::string (*decode)(std::string_view);
  };
  // JEVREG.db is packed data, while the two .ini files are DES-encrypted text, each with its own
  // password.
  const Companion companions[] = {
      {"JEVREG.db", [](std::string_view b) { return common::unpack_data(b); }},
      {"GUItext.ini",
       [](std::string_view b) { return common::des_decrypt_text(b, JEV_GUITEXT_PASSWORD); }},
      {"Except.ini",
       [](std::string_view b) { return common::des_decrypt_text(b, JEV_EXCEPT_PASSWORD); }},
  };
  int written = 0;
  for (const Companion& c : companions) {
    // Engine paths are joined with a backslash; PosixFileSystem turns it into '/' when it reaches
    // the host.
    const std::string path = dir + "\\" + c.name;
    auto in = package::open_file_handle(s.files, path, 1, 3);
    // A package need not hold all the companions, so one that does not open is skipped without a
    // message.
    if (!in) continue;
    std::string plain = c.decode(common::as_view(package::read_file_bytes(*in, 0)));
    // An empty text is the sign of a failed decode, so no .plain file is created for it.
    if (plain.empty()) {
      std::fprintf(stderr, "setupx: %s does not decode\n", c.name);
      continue;
    }
    auto out = s.files.open(path + ".plain", platform::Access::write, platform::Share::none,
                            platform::Disposition::create_always);
    // Counts only files written in full; the caller reports this number.
    if (out && out->write(plain.data(), plain.size())) ++written;
  }
  return written;
}

// The plug-ins of the configuration: one line per store segment that has an image, with its
// load-time export, its run mode and the size and MD5 of the DLL image.
void print_plugins(Session& s, const PackageArguments& args) {
  std::string error;
  std::optional<std::string> password = config_password(s, args, error);
  // Without a password or a configuration section the path stays empty and nothing is printed.
  // cmd_info calls this only after the archive has opened.
  std::string path = password ? config_archive_file(s, args) : std::string();
  if (path.empty()) return;
  // Derived from the temporary archive's name, which keeps the directory beside that archive.
  const std::string dir = path + ".plugins";
  archive::ExtractOptions options;
  options.destination = dir;
  // Flat extraction puts both files directly into dir, wherever the archive keeps them, so the
  // fixed paths below find them.
  options.flat = true;
  options.include = {"JEVDLL.db", "JEVDLL_s.ini"};
  archive::extract_file(s.files, path, options, password, nullptr);
  s.files.remove_file(path);
  // A file that was not extracted reads as an empty string, so a configuration without plug-ins
  // needs no special case.
  const auto read = [&s](const std::string& file) {
    auto in = package::open_file_handle(s.files, file, 1, 3);
    return in ? common::to_text(package::read_file_bytes(*in, 0)) : std::string();
  };
  const std::string store = read(dir + "\\JEVDLL.db");
  const std::string settings = read(dir + "\\JEVDLL_s.ini");
  // The files go first, because remove_directory succeeds only on an empty directory.
  s.files.remove_file(dir + "\\JEVDLL.db");
  s.files.remove_file(dir + "\\JEVDLL_s.ini");
  s.files.remove_directory(dir);
  const auto entries = ui::read_plugin_entries(ui::open_plugin_store(store), settings);
  // A plain store starts with "DLLname"; a store with other content is marked as packed, and an
  // empty one gets no mark.
  std::printf("%-22s %zu%s\n", "plug-ins", entries.size(),
              !store.empty() && !store.starts_with("DLLname") ? " (packed store)" : "");
  static const char* const k_modes[] = {"install", "uninstall", "both"};
  for (const ui::PluginEntry& entry : entries) {
    // Modes 0 to 2 index the table, so 1 prints "uninstall". A value outside it, such as -1 or 3,
    // means the plug-in is not run and prints "never".
    const char* mode = entry.mode >= 0 && entry.mode <= 2 ? k_modes[entry.mode] : "never";
    std::printf("  %zu: export %s, %s, %zu bytes, md5 %s\n", entry.position + 1,
                common::gbk_to_utf8(entry.export_name).c_str(), mode, entry.image.size(),
                common::md5_hex(entry.image).c_str());
  }
}

// The three key bytes of the package's KEY/250 resource as six hexadecimal digits; empty when
// the image has none.
std::string key_hex(Session& s, const PackageArguments& args) {
  std::string bytes = common::to_text(package::copy_image_before_tag(s.io, args.package));
  std::string error;
  auto span = tools::find_named_type_resource(bytes, "KEY", 250, error);
  // A resource of another size gives the same empty result as a missing one, since exactly three
  // bytes are read below.
  if (!span || span->size != 3) return {};
  char hex[8];
  // The casts prevent sign extension where char is signed: byte 0xE5 would otherwise print as
  // "ffffffe5". Bytes 0a, ff and 01 give "0aff01".
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", static_cast<unsigned char>(bytes[span->offset]),
                static_cast<unsigned char>(bytes[span->offset + 1]),
                static_cast<unsigned char>(bytes[span->offset + 2]));
  return hex;
}

// A private host directory, removed with its contents when the object goes.
struct HostScratch {
  // Empty when the directory could not be created; users must test this before building paths from
  // it.
  std::filesystem::path path;
  HostScratch() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
    // After success it holds the real directory name.
    std::string pattern = (std::filesystem::temp_directory_path() / "jevsetupx.XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~HostScratch() {
    // The overload with an error code reports failures without throwing, which a destructor must
    // not do.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// The configuration files of the package, extracted into `dir` (a host path) and read.
bool read_package_config(Session& s, const PackageArguments& args, const std::string& dir,
                         tools::ConfigContent& content, std::string& error) {
  // Derives the password, writes the section to a temporary archive, extracts it and parses the
  // result. Each step that fails fills error and stops the sequence.
  std::optional<std::string> password = config_password(s, args, error);
  if (!password) {
    error += " (give -p PASSWORD)";
    return false;
  }
  std::string path = config_archive_file(s, args);
  if (path.empty()) {
    error = "no configuration section";
    return false;
  }
  archive::ExtractOptions options;
  // The engine takes GBK paths, whereas read_config_dir below gets the same directory in its host
  // form.
  options.destination = common::utf8_to_gbk(dir);
  archive::ExtractResult result = archive::extract_file(s.files, path, options, password, nullptr);
  // Removed before the result is tested, so a failed extraction leaves no temporary archive
  // either.
  s.files.remove_file(path);
  // Even one failed entry makes the whole configuration unusable here. The first failure's message
  // is added when there is one.
  if (!result.complete) {
    error = "the configuration archive does not extract" +
            (result.failures.empty() ? std::string() : ": " + result.failures[0].message);
    return false;
  }
  return tools::read_config_dir(dir, content, error);
}

// Copies the payload section of the package (a 7z archive) into `target`.
bool copy_payload(Session& s, const PackageArguments& args, const std::string& target,
                  std::string& error) {
  auto span = package::locate_section_forward(s.io, args.package, package::k_payload_start,
                                              package::k_payload_end,
                                              package::ScanOptions{package::k_reader_chunk_size});
  if (!span) {
    error = "no payload section";
    return false;
  }
  // Standard streams take host paths, so the GBK name is converted back to UTF-8.
  std::ifstream in(common::gbk_to_utf8(args.package), std::ios::binary);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  in.seekg(span->content_at);
  std::vector<char> block(1 << 20);
  for (std::int64_t left = span->content_size; left > 0 && in;) {
    // The request is capped at what is left, so the copy stops at the section's end and not in the
    // data after it. With 2500000 bytes the reads are 1048576, 1048576 and 402848.
    in.read(block.data(), static_cast<std::streamsize>(std::min<std::int64_t>(left, block.size())));
    out.write(block.data(), in.gcount());
    left -= in.gcount();
  }
  // Closing writes out what is still buffered and sets the stream's error state if that fails, so
  // it must come before the check.
  out.close();
  // A package that ends before the section does leaves in failed after its short last read, which
  // is reported here as well.
  if (!in || !out) {
    error = "cannot copy the payload to " + target;
    return false;
  }
  return true;
}

// What the package does, as its project file says it: product, install location, shortcuts,
// registry items, programs, plug-ins, and the payload's size and file count.
void print_publisher_view(Session& s, const PackageArguments& args) {
  HostScratch scratch;
  tools::ConfigContent content;
  std::string error;
  if (scratch.path.empty() ||
      !read_package_config(s, args, (scratch.path / "config").string(), content, error)) {
    if (!scratch.path.empty() && error.empty()) error = "cannot read the configuration";
    std::printf("%-22s %s\n", "settings", error.c_str());
    return;
  }
  std::map<std::string, std::string> side_files;
  std::vector<std::string> notes;
  const std::string project_dir = (scratch.path / "project").string();
  std::filesystem::create_directories(project_dir);
  const std::string text =
      tools::project_text(content, common::gbk_to_utf8(args.package), "", side_files, notes);
  std::ofstream(project_dir + "/project.toml", std::ios::binary) << text;
  for (const auto& [name, bytes] : side_files) {
    std::filesystem::create_directories(
        std::filesystem::path(project_dir + "/" + name).parent_path());
    std::ofstream(project_dir + "/" + name, std::ios::binary) << bytes;
  }
  tools::Project project;
  std::vector<tools::Problem> problems;
  tools::read_project(project_dir + "/project.toml", project, problems);
  const tools::ProjectSummary& sum = project.summary;
  std::printf("%-22s %s %s\n", "product", sum.product.c_str(), sum.version.c_str());
  std::printf("%-22s %s\n", "install location",
              sum.location.empty() ? "(none)" : sum.location.c_str());
  std::printf("%-22s %s\n", "uninstaller", sum.uninstaller ? "yes" : "no");
  const auto list = [](const char* title, const std::vector<std::string>& items) {
    std::printf("%-22s %zu\n", title, items.size());
    for (const std::string& item : items) std::printf("  %s\n", item.c_str());
  };
  list("shortcuts", sum.shortcuts);
  list("registry items", sum.registry);
  list("programs", sum.programs);
  std::optional<std::string> payload_password;
  for (const tools::IniEntry& e : content.ini) {
    if (e.key == "safe" && !e.value.empty()) payload_password = e.value;
  }
  // A payload cut into volumes is read from them, joined, as the installer reads it.
  std::string payload_source = args.package;
  const auto volumes = find_volumes(content, common::gbk_to_utf8(args.package));
  if (!volumes.empty()) {
    print_volumes(volumes);
    const std::string joined = (scratch.path / "volumes.7z").string();
    if (join_found_volumes(volumes, joined)) payload_source = joined;
  }
  archive::OpenResult opened =
      archive::open_archive(s.files, payload_source, archive::password_context(payload_password));
  if (opened.archive) {
    std::uint64_t total = 0, count = 0;
    for (const archive::FileEntry& entry : opened.archive->db.files) {
      if (entry.is_directory) continue;
      total += entry.size;
      ++count;
    }
    std::printf("%-22s %llu files, %llu bytes\n", "payload", static_cast<unsigned long long>(count),
                static_cast<unsigned long long>(total));
  } else {
    std::printf("%-22s %s\n", "payload", opened.message.c_str());
  }
}

}  // namespace

int cmd_project(const Arguments& args) {
  auto parsed = parse(args);
  if (!parsed) return print_usage();
  if (parsed->output.empty()) {
    std::fputs("setupx: -o DIR is required\n", stderr);
    return k_exit_usage;
  }
  Session s;
  HostScratch scratch;
  tools::ConfigContent content;
  std::string error;
  if (scratch.path.empty()) return fail("cannot create a scratch directory");
  if (!read_package_config(s, *parsed, (scratch.path / "config").string(), content, error)) {
    return fail(error);
  }
  const std::filesystem::path dir = common::gbk_to_utf8(parsed->output);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!copy_payload(s, *parsed, (dir / "payload.7z").string(), error)) return fail(error);
  // A package whose payload was cut into volumes holds none itself: the volumes joined are it.
  const auto volumes = find_volumes(content, common::gbk_to_utf8(parsed->package));
  if (!volumes.empty() && std::filesystem::file_size(dir / "payload.7z", ec) == 0 &&
      !join_found_volumes(volumes, (dir / "payload.7z").string())) {
    return fail("the payload is in volumes beside the package, and not all of them are there");
  }
  std::map<std::string, std::string> side_files;
  std::vector<std::string> notes;
  const std::string text =
      tools::project_text(content, "payload.7z", key_hex(s, *parsed), side_files, notes);
  side_files["project.toml"] = text;
  for (const auto& [name, bytes] : side_files) {
    std::filesystem::create_directories((dir / name).parent_path(), ec);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return fail("cannot write " + (dir / name).string());
  }
  for (const std::string& note : notes) std::fprintf(stderr, "setupx: note: %s\n", note.c_str());
  std::printf("%s written with %zu side files and the payload (payload.7z)\n",
              (dir / "project.toml").c_str(), side_files.size() - 1);
  return k_exit_ok;
}

int cmd_info(const Arguments& args) {
  auto parsed = parse(args);
  if (!parsed) return print_usage();
  Session s;
  // Opening the package first separates an unreadable file from one that merely lacks sections,
  // and gives the size for the first line.
  auto file = package::open_file_handle(s.files, parsed->package, 1, 3);
  if (!file) return fail("cannot open " + common::gbk_to_utf8(parsed->package));
  std::printf("%-22s %lld bytes\n", "package", static_cast<long long>(file->size()));
  file.reset();
  const package::ScanOptions options{package::k_reader_chunk_size};
  std::string tag = package::read_package_tag(s.io, parsed->package);
  std::printf("%-22s %s\n", "tag", tag.empty() ? "missing" : tag.c_str());
  auto tag_span = package::locate_section_forward(s.io, parsed->package, package::k_tag_start,
                                                  package::k_tag_end, options);
  auto payload = package::locate_section_forward(s.io, parsed->package, package::k_payload_start,
                                                 package::k_payload_end, options);
  // The configuration is searched from the end of the file backwards, so its end marker is passed
  // before its start marker, the reverse of the other two sections.
  auto config = package::locate_section_backward(s.io, parsed->package, package::k_config_end,
                                                 package::k_config_start, options);
  // The image is what precedes the tag's marker, so its size equals the marker's zero-based
  // offset.
  if (tag_span)
    std::printf("%-22s %lld bytes\n", "image", static_cast<long long>(tag_span->marker_at - 1));
  print_span("tag section", tag_span);
  print_span("payload section", payload);
  print_span("configuration section", config);
  std::string line;
  // Without a configuration section the check is skipped and line stays empty; the output then
  // says "missing".
  bool opens = config && describe_config_archive(s, *parsed, line);
  std::printf("%-22s %s\n", "configuration archive", config ? line.c_str() : "missing");
  if (opens) {
    print_plugins(s, *parsed);
    print_publisher_view(s, *parsed);
  }
  // The verdict comes after all the output, so a damaged package still gets its full report. With
  // several sections missing, the first in this order decides the message.
  if (!tag_span) return fail("no tag section: not a package");
  if (!payload) return fail("no payload section");
  if (!config) return fail("no configuration section");
  return opens ? k_exit_ok : fail("the configuration archive " + line);
}

int cmd_config(const Arguments& args) {
  auto parsed = parse(args);
  if (!parsed) return print_usage();
  if (parsed->output.empty()) {
    std::fputs("setupx: -o DIR is required\n", stderr);
    return k_exit_usage;
  }
  Session s;
  std::string error;
  std::optional<std::string> password = config_password(s, *parsed, error);
  if (!password) return fail(error + " (give -p PASSWORD)");
  std::string path = config_archive_file(s, *parsed);
  if (path.empty()) return fail("no configuration section");
  archive::ExtractOptions options;
  options.destination = parsed->output;
  archive::ExtractResult result = archive::extract_file(s.files, path, options, password, nullptr);
  // The temporary archive is no longer needed, whether or not the extraction succeeded.
  s.files.remove_file(path);
  for (const archive::EntryFailure& f : result.failures) {
    std::fprintf(stderr, "setupx: %s: %s\n",
                 f.entry.empty() ? "configuration archive" : common::gbk_to_utf8(f.entry).c_str(),
                 f.message.c_str());
  }
  // Only a run that wrote nothing and failed counts as not opened. A partial one goes on, so the
  // companions that were extracted are still decoded, and ends with k_exit_entry_failed.
  if (result.files_written == 0 && !result.complete) return k_exit_not_opened;
  int plain = write_plain_companions(s, parsed->output);
  std::printf("%llu configuration files written, %d decoded as .plain\n",
              static_cast<unsigned long long>(result.files_written), plain);
  return result.complete ? k_exit_ok : k_exit_entry_failed;
}

}  // namespace jev::setupx
