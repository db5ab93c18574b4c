// setupx l: lists the entries of an archive with their sizes, methods and CRCs.
#include <cstdio>
#include <string>

#include "archive/archive_reader.h"
#include "archive/extractor.h"
#include "common/codepage.h"
#include "setupx/archive_arguments.h"
#include "setupx/commands.h"
#include "setupx/posix_file_system.h"

namespace jev::setupx {
namespace {

// The coders of a folder in the order the folder stores them, e.g. "BCJ LZMA2".
std::string folder_methods(const archive::Folder& folder) {
  std::string text;
  for (const archive::CoderSpec& coder : folder.coders) {
    if (!text.empty()) text += ' ';
    text += archive::method_name(coder.method_id);
  }
  return text;
}

void print_entry(const archive::ArchiveDatabase& db, const archive::FileEntry& entry) {
  // The directory test comes first, so an entry that is both a directory and an anti item shows
  // 'D'.
  const char kind = entry.is_directory ? 'D' : entry.is_anti ? 'A' : '.';
  // Eight blanks stand in for a missing CRC and keep the columns aligned with the eight digits of
  // "%08X".
  std::string crc = "        ";
  if (entry.crc) {
    // Eight hexadecimal digits and the terminating null.
    char text[9];
    std::snprintf(text, sizeof text, "%08X", *entry.crc);
    crc = text;
  }
  // The folder index is used only for an entry that has a stream; the others, such as empty files,
  // get a blank method column.
  const std::string methods =
      entry.has_stream ? folder_methods(db.streams.folders[entry.folder]) : std::string();
  std::printf("%c %14llu  %s  %-16s %s\n", kind, static_cast<unsigned long long>(entry.size),
              crc.c_str(), methods.c_str(),
              common::gbk_to_utf8(common::utf16_to_gbk(entry.name)).c_str());
}

}  // namespace

int cmd_list(const Arguments& args) {
  const auto parsed = parse_archive_arguments(args);
  if (!parsed) return print_usage();
  PosixFileSystem files;
  std::optional<std::string> password;
  if (parsed->password) password = common::utf8_to_gbk(*parsed->password);
  // Path and password go to the engine in GBK, while messages use the UTF-8 text from the command
  // line.
  const archive::OpenResult opened = archive::open_archive(
      files, common::utf8_to_gbk(parsed->archive), archive::password_context(password));
  if (!opened.archive) {
    std::fprintf(stderr, "setupx: %s: %s: %s\n", parsed->archive.c_str(),
                 archive::error_kind_name(opened.error), opened.message.c_str());
    return k_exit_not_opened;
  }
  // A reference into opened, which has to stay alive until the listing is done.
  const archive::ArchiveDatabase& db = opened.archive->db;
  std::printf("archive at offset %llu, %zu entries, %zu folders\n",
              static_cast<unsigned long long>(opened.archive->start.archive_offset),
              db.files.size(), db.streams.folders.size());
  // The two leading blanks cover the kind letter and the space after it in print_entry; the widths
  // 14, 8 and 16 must change together with the ones there.
  std::printf("  %14s  %-8s  %-16s %s\n", "size", "CRC", "method", "name");
  std::uint64_t total = 0;
  for (const archive::FileEntry& entry : db.files) {
    print_entry(db, entry);
    // The sum runs over the size field of all entries, directories and anti items included.
    total += entry.size;
  }
  std::printf("  %14llu  total\n", static_cast<unsigned long long>(total));
  return k_exit_ok;
}

}  // namespace jev::setupx
