// The decoding chain of the 7z engine: every coder is a pull stream over one or more input
// streams. The container reader builds a folder's chain with make_decoder and reads the final
// output; coders report damaged or unsupported data by throwing DecodeError, which the
// extraction turns into a per-file result (no exception leaves the engine).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace jev::archive {

// Why a decode failed; the extraction result carries it to the caller.
enum class ErrorKind {
  none,
  damaged,         // malformed headers or data, truncated archive
  crc_mismatch,    // data decoded but its CRC differs
  wrong_password,  // encrypted data or headers that do not decrypt
  unsupported,     // a method this engine does not decode
  io_error,        // reading the archive failed
  write_error,     // writing a destination file failed
  unsafe_path,     // an entry name that would leave the destination
  not_archive,     // no 7z archive found in the file
};

const char* error_kind_name(ErrorKind kind);

class DecodeError : public std::runtime_error {
 public:
  DecodeError(ErrorKind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  ErrorKind kind() const { return kind_; }

 private:
  ErrorKind kind_;
};

// A source of bytes. read returns the number of bytes placed in `out` (at most `count`);
// 0 means the end of the stream. Damaged input throws DecodeError.
class InStream {
 public:
  virtual ~InStream() = default;
  virtual std::size_t read(std::uint8_t* out, std::size_t count) = 0;
};

// One coder of a folder as the archive names it.
struct CoderSpec {
  std::vector<std::uint8_t> method_id;  // big-endian id bytes, e.g. 03 01 01 for LZMA
  std::vector<std::uint8_t> properties;
  std::uint32_t num_in_streams = 1;  // packed side (decoder inputs)
  std::uint32_t num_out_streams = 1;
};

// Everything a coder may need besides its inputs.
struct DecodeContext {
  // Password as UTF-16LE bytes (AES only); empty when none was given.
  std::vector<std::uint8_t> password_utf16le;
  bool password_given = false;
};

// Method ids.
namespace method {
inline const std::vector<std::uint8_t> copy{0x00};
inline const std::vector<std::uint8_t> delta{0x03};
inline const std::vector<std::uint8_t> arm64{0x0A};
inline const std::vector<std::uint8_t> lzma2{0x21};
inline const std::vector<std::uint8_t> lzma{0x03, 0x01, 0x01};
inline const std::vector<std::uint8_t> bcj_x86{0x03, 0x03, 0x01, 0x03};
inline const std::vector<std::uint8_t> bcj2{0x03, 0x03, 0x01, 0x1B};
inline const std::vector<std::uint8_t> arm{0x03, 0x03, 0x05, 0x01};
inline const std::vector<std::uint8_t> armt{0x03, 0x03, 0x07, 0x01};
inline const std::vector<std::uint8_t> deflate{0x04, 0x01, 0x08};
inline const std::vector<std::uint8_t> aes256{0x06, 0xF1, 0x07, 0x01};
}  // namespace method

// A readable name for a method id ("LZMA2", "PPMD", "BZip2", ... or the hex id).
std::string method_name(const std::vector<std::uint8_t>& method_id);

// True when make_decoder can build this method.
bool is_supported_method(const std::vector<std::uint8_t>& method_id);

// Builds the decoder of one coder. `inputs` are its packed-side streams in the coder's order
// (four for BCJ2, one otherwise); `unpack_size` is the size of its output. Throws DecodeError
// (unsupported, with the method's name) for methods it does not know.
std::unique_ptr<InStream> make_decoder(const CoderSpec& spec,
                                       std::vector<std::unique_ptr<InStream>> inputs,
                                       std::uint64_t unpack_size, const DecodeContext& context);

// Memory a decoder of this coder will hold (its dictionary, for example), for limits.
std::uint64_t decoder_memory(const CoderSpec& spec);

}  // namespace jev::archive
