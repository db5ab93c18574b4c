// The context model of PPMd variant H as 7z streams use it: contexts of up to `order` symbols
// with their symbol statistics, secondary escape estimation, and a sub-allocator of 12-byte
// units inside one block of the stream's memory size. The layout, the allocation order and the
// restart when the block is full follow the encoder exactly: the decoded bytes depend on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace jev::archive::ppmd {

inline constexpr unsigned k_min_order = 2;
inline constexpr unsigned k_max_order = 64;
inline constexpr std::uint32_t k_min_memory = 1u << 11;
inline constexpr std::uint32_t k_max_memory = 0xFFFFFFFFu - 12 * 3;
// The most input bytes that one symbol can take: two per coded step, one step per order and
// the escape below order 0.
inline constexpr std::size_t k_max_symbol_input = 2 * (k_max_order + 2);

// The range decoder of the 7z flavour: 32-bit range and code, renormalised a byte at a time
// below 2^24. The caller guarantees the bytes it reads.
struct range_state {
  std::uint32_t range;
  std::uint32_t code;
  const std::uint8_t* in;

  // From the first five bytes of the stream; false when they cannot start one.
  bool init(const std::uint8_t* data);

  [[gnu::always_inline]] void normalize() {
    if (range < (1u << 24)) {
      code = (code << 8) | *in++;
      range <<= 8;
      if (range < (1u << 24)) {
        code = (code << 8) | *in++;
        range <<= 8;
      }
    }
  }
  // The cumulative count of the next symbol out of `total`; fixes range for decode().
  [[gnu::always_inline]] std::uint32_t threshold(std::uint32_t total) {
    range /= total;
    return code / range;
  }
  [[gnu::always_inline]] void decode(std::uint32_t start, std::uint32_t size) {
    code -= start * range;
    range *= size;
    normalize();
  }
};

// Statistics of one symbol in one context. `successor` (two halves, as in the encoder's
// layout) is the offset of the next higher context, or of the text that will make it.
struct [[gnu::may_alias]] symbol_state {
  std::uint8_t symbol;
  std::uint8_t freq;
  std::uint16_t successor_low;
  std::uint16_t successor_high;
};

// A context: with one symbol, its state lives in place of summ_freq and stats.
struct [[gnu::may_alias]] context {
  std::uint16_t num_stats;
  std::uint16_t summ_freq;
  std::uint32_t stats;   // offset of num_stats states
  std::uint32_t suffix;  // offset of the context one symbol shorter; 0 at order 0
};

// Adaptive escape estimate of a class of contexts.
struct see_state {
  std::uint16_t summ;
  std::uint8_t shift;
  std::uint8_t count;
};

class model {
 public:
  static constexpr int k_end_mark = -1;
  static constexpr int k_data_error = -2;

  // Allocates `memory` bytes (k_min_memory..k_max_memory) and starts the model at `order`
  // (k_min_order..k_max_order); see allocated().
  model(unsigned order, std::uint32_t memory);
  // False when the system had not got the memory: the model must not be used then.
  bool allocated() const { return memory_ != nullptr; }
  model(const model&) = delete;
  model& operator=(const model&) = delete;

  // Decodes up to `count` symbols into `out` while the input stays below `in_limit` (at least
  // k_max_symbol_input readable bytes must follow any position before it). Returns the number
  // decoded; `status` becomes k_end_mark or k_data_error when the stream stops there.
  std::size_t decode(std::uint8_t* out, std::size_t count, range_state& rc,
                     const std::uint8_t* in_limit, int& status);

 private:
  static constexpr unsigned k_unit = 12;
  static constexpr unsigned k_indexes = 38;

  std::uint8_t* at(std::uint32_t offset) const { return base_ + offset; }
  std::uint32_t offset_of(const void* p) const {
    return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(p) - base_);
  }
  context* ctx(std::uint32_t offset) const { return reinterpret_cast<context*>(at(offset)); }
  symbol_state* stats(const context* c) const {
    return reinterpret_cast<symbol_state*>(at(c->stats));
  }
  static symbol_state* one_state(context* c) {
    return reinterpret_cast<symbol_state*>(&c->summ_freq);
  }
  static std::uint32_t successor(const symbol_state* s) {
    return s->successor_low | (std::uint32_t{s->successor_high} << 16);
  }
  static void set_successor(symbol_state* s, std::uint32_t value) {
    s->successor_low = static_cast<std::uint16_t>(value);
    s->successor_high = static_cast<std::uint16_t>(value >> 16);
  }
  unsigned units_index(unsigned units) const { return units_to_index_[units - 1]; }

  int decode_symbol(range_state& rc);
  int decode_escaped(range_state& rc, std::uint8_t* mask);
  std::uint16_t& binary_probability();
  see_state* escape_estimate(unsigned masked, std::uint32_t& esc_freq);

  void restart();
  void next_context();
  void update_first();
  void update_later();
  void update_after_escape();
  void update_model();
  void update_suffix_freq();
  bool add_symbol_to(context* c, unsigned ns, unsigned s0, std::uint32_t successor);
  context* create_successors();
  void rescale();
  void remove_zero_freqs(symbol_state* last, unsigned& esc_freq);

  void insert_node(void* node, unsigned index);
  void* remove_node(unsigned index);
  void split_block(void* block, unsigned old_index, unsigned new_index);
  void glue_free_blocks();
  void* alloc_units_rare(unsigned index);
  void* alloc_units(unsigned index);
  context* alloc_context();

  std::unique_ptr<std::uint8_t[]> memory_;
  std::uint8_t* base_;
  std::uint32_t size_;
  std::uint32_t align_;  // the units end on a 4-byte boundary

  context* min_context_ = nullptr;
  context* max_context_ = nullptr;
  symbol_state* found_ = nullptr;
  unsigned order_fall_ = 0;
  unsigned init_esc_ = 0;
  unsigned prev_success_ = 0;
  unsigned max_order_;
  unsigned hi_bits_flag_ = 0;
  std::int32_t run_length_ = 0;
  std::int32_t init_run_length_ = 0;

  std::uint32_t glue_count_ = 0;
  std::uint8_t* lo_unit_ = nullptr;
  std::uint8_t* hi_unit_ = nullptr;
  std::uint8_t* text_ = nullptr;
  std::uint8_t* units_start_ = nullptr;

  std::uint8_t index_to_units_[k_indexes];
  std::uint8_t units_to_index_[128];
  std::uint32_t free_list_[k_indexes];
  std::uint8_t ns_to_index_[256];
  std::uint8_t ns_to_bin_index_[256];
  see_state dummy_see_{};
  see_state see_[25][16];
  std::uint16_t bin_summ_[128][64];
};

}  // namespace jev::archive::ppmd
