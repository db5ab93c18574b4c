// Payload checks of the package builder, over the installer's own 7z header reader.
#include "payload_check.h"

#include <fstream>
#include <memory>
#include <optional>

#include "archive/archive_reader.h"
#include "archive/archive_source.h"
#include "archive/extraction_plan.h"
#include "archive/extractor.h"
#include "common/codepage.h"
#include "host_path.h"

namespace jev::tools {
namespace {

// The archive file read at positions (payloads may be larger than memory).
class FileSource : public archive::ArchiveSource {
 public:
  // Checks a payload archive from its headers alone, without extracting any entry. check_payload
  // opens the file through a FileSource, hands that to the archive reader and then walks the
  // resulting database twice: first over the entry names, then over the coders of each folder. The
  // first problem found ends the check with a message naming the entry. Encrypted headers are the
  // one open failure that passes, with a warning.
  explicit FileSource(const std::string& path) : in_(host_path(path), std::ios::binary) {
    if (in_) {
      in_.seekg(0, std::ios::end);
      size_ = static_cast<std::uint64_t>(in_.tellg());
    }
  }
  bool ok() const { return static_cast<bool>(in_); }
  std::uint64_t size() const override { return size_; }
  bool read_at(std::uint64_t offset, void* out, std::size_t count) override {
    // Written as a subtraction because offset + count could overflow. With a size of 100, a read
    // of 20 at 90 is refused, since only 10 bytes remain.
    if (offset > size_ || count > size_ - offset) return false;
    // An earlier short read leaves the fail state set, and seekg would then do nothing.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
    return in_.gcount() == static_cast<std::streamsize>(count);
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

std::string utf8_of(const std::u16string& name) {
  // Through GBK would lose exactly the characters in question; this is for messages only.
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    std::uint32_t c = name[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] < 0xE000) {
      // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 + 0xF400 +
      // 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (name[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+6728 becomes E6 9C A8.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Tests by round trip: a character that GBK cannot hold does not come back as itself, so the
// strings differ.
bool has_gbk_form(const std::u16string& name) {
  return common::gbk_to_utf16(common::utf16_to_gbk(name)) == name;
}

}  // namespace

bool check_payload(const std::string& archive, const std::string& shown_as,
                   const std::string& password, std::string& error, std::string& warning) {
  auto source = std::make_unique<FileSource>(archive);
  if (!source->ok()) {
    error = "cannot open " + archive;
    return false;
  }
  std::optional<std::string> given;
  if (!password.empty()) given = password;
  const archive::OpenResult opened =
      archive::open_archive(std::move(source), archive::password_context(given));
  if (!opened.archive) {
    if (opened.error == archive::ErrorKind::wrong_password && given) {
      error = shown_as +
              ": the payload archive does not open with the payload password (the installer "
              "would fail to extract it): " +
              opened.message;
      return false;
    }
    if (opened.error == archive::ErrorKind::wrong_password) {
      warning = shown_as +
                ": the headers are encrypted, so entry names and methods were not "
                "checked";
      return true;
    }
    error = shown_as + ": the payload archive cannot be read: " + opened.message;
    return false;
  }
  const archive::ArchiveDatabase& db = opened.archive->db;
  for (const archive::FileEntry& entry : db.files) {
    if (!has_gbk_form(entry.name)) {
      error = shown_as + ": " + utf8_of(entry.name) +
              ": the name has characters outside code page 936 (GBK), which the installer "
              "cannot record";
      return false;
    }
  }
  // The installer's own rule: an entry it would refuse makes the install fail half done.
  const std::vector<archive::EntryFailure> refused = archive::refused_entries(db);
  if (!refused.empty()) {
    error = shown_as + ": payload entry \"" + common::gbk_to_utf8(refused[0].entry) +
            "\" would be refused by the installer: " + refused[0].message;
    return false;
  }
  for (std::size_t f = 0; f < db.streams.folders.size(); ++f) {
    for (const archive::CoderSpec& coder : db.streams.folders[f].coders) {
      if (archive::is_supported_method(coder.method_id)) continue;
      std::string entry_name = "(no file)";
      for (const archive::FileEntry& entry : db.files) {
        if (entry.has_stream && entry.folder == f) {
          entry_name = utf8_of(entry.name);
          break;
        }
      }
      error = shown_as + ": " + entry_name + ": compression method " +
              archive::method_name(coder.method_id) +
              " is not one the installer decodes (it decodes Copy, LZMA, LZMA2, PPMd, Deflate and "
              "BZip2, "
              "the BCJ, BCJ2, ARM, ARMT, ARM64 and Delta filters, and AES-256)";
      return false;
    }
  }
  return true;
}

}  // namespace jev::tools
