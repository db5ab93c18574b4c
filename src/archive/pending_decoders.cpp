// Decoders not written yet: they report their method as unsupported.
#include "archive/decoders.h"

namespace jev::archive {
namespace {
[[noreturn]] void not_yet(const char* name) {
  throw DecodeError(ErrorKind::unsupported, std::string("unsupported compression method ") + name);
}
}  // namespace

std::unique_ptr<InStream> make_deflate_decoder(std::unique_ptr<InStream>, std::uint64_t) {
  not_yet("Deflate");
}
std::unique_ptr<InStream> make_aes_decoder(std::unique_ptr<InStream>, const byte_vector&,
                                           std::uint64_t, const DecodeContext&) {
  not_yet("7zAES");
}

}  // namespace jev::archive
