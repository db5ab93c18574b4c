// Constructors of the individual decoders, used by make_decoder. Each takes ownership of its
// input streams, produces exactly `unpack_size` bytes and throws DecodeError on damaged data
// or when its input ends early. `props` are the coder's property bytes as the archive gives
// them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "archive/coder.h"

namespace jev::archive {

using byte_vector = std::vector<std::uint8_t>;

std::unique_ptr<InStream> make_copy_decoder(std::unique_ptr<InStream> input,
                                            std::uint64_t unpack_size);
std::unique_ptr<InStream> make_lzma_decoder(std::unique_ptr<InStream> input,
                                            const byte_vector& props, std::uint64_t unpack_size);
std::unique_ptr<InStream> make_lzma2_decoder(std::unique_ptr<InStream> input,
                                             const byte_vector& props, std::uint64_t unpack_size);
std::unique_ptr<InStream> make_bcj_x86_decoder(std::unique_ptr<InStream> input,
                                               std::uint64_t unpack_size);
// The ARM, ARM Thumb and ARM64 branch converters.
enum class branch_arch { arm, armt, arm64 };
std::unique_ptr<InStream> make_branch_decoder(branch_arch arch, std::unique_ptr<InStream> input,
                                              const byte_vector& props, std::uint64_t unpack_size);
std::unique_ptr<InStream> make_delta_decoder(std::unique_ptr<InStream> input,
                                             const byte_vector& props, std::uint64_t unpack_size);
// `inputs`: main, call, jump and range-coded streams, in this order.
std::unique_ptr<InStream> make_bcj2_decoder(std::vector<std::unique_ptr<InStream>> inputs,
                                            std::uint64_t unpack_size);
std::unique_ptr<InStream> make_deflate_decoder(std::unique_ptr<InStream> input,
                                               std::uint64_t unpack_size);
// PPMd variant H with the 7z range coder.
std::unique_ptr<InStream> make_ppmd_decoder(std::unique_ptr<InStream> input,
                                            const byte_vector& props, std::uint64_t unpack_size);
std::unique_ptr<InStream> make_aes_decoder(std::unique_ptr<InStream> input,
                                           const byte_vector& props, std::uint64_t unpack_size,
                                           const DecodeContext& context);

// BZip2 streams, one or more back to back; they have no properties.
std::unique_ptr<InStream> make_bzip2_decoder(std::unique_ptr<InStream> input,
                                             std::uint64_t unpack_size);
// The most memory a BZip2 decoder holds (its largest block, 4 bytes a byte, and its tables).
std::uint64_t bzip2_decoder_memory();

// LZMA property sizes that decoder_memory reads.
std::uint64_t lzma_dictionary_size(const byte_vector& props);
std::uint64_t lzma2_dictionary_size(const byte_vector& props);
// The memory of the PPMd model that these properties ask for (its block and its tables).
std::uint64_t ppmd_model_size(const byte_vector& props);

}  // namespace jev::archive
