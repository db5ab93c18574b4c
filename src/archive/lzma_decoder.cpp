// The LZMA symbol decoder (see lzma_decoder.h). The hot loop keeps the range coder, the window
// position, the state and the distances in locals and checks the input once per symbol: no
// symbol reads more than 48 input bytes.
#include "archive/lzma_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "archive/coder.h"
#include "archive/input_buffer.h"

namespace jev::archive {
namespace {

constexpr unsigned k_states = 12;
constexpr unsigned k_lit_states = 7;
constexpr unsigned k_literal_coder_size = 0x300;
constexpr unsigned k_end_pos_model = 14;
constexpr unsigned k_align_bits = 4;
constexpr unsigned k_match_min_len = 2;
constexpr std::size_t k_min_window = 4096;
constexpr std::size_t k_first_allocation = 1u << 20;
constexpr std::uint8_t k_next_after_literal[k_states] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5};

// Copies `n` bytes from `dist` bytes back to win[pos..]; the source may wrap around the window
// end and may overlap the destination (a run), which repeats its first `dist` bytes.
[[gnu::always_inline]] inline void copy_match(std::uint8_t* win, std::size_t win_size,
                                              std::size_t pos, std::size_t dist, std::size_t n) {
  std::uint8_t* dst = win + pos;
  if (pos < dist) {
    // The source starts behind the window end: copy up to the end, then from the start.
    const std::size_t src = pos + win_size - dist;
    const std::size_t first = std::min(n, win_size - src);
    // The source lies after the destination, so a forward copy (memmove) is right.
    std::memmove(dst, win + src, first);
    dst += first;
    n -= first;
    if (n == 0) return;
    dist = static_cast<std::size_t>(dst - win);
  }
  const std::uint8_t* src = dst - dist;
  if (dist >= n) {
    std::memcpy(dst, src, n);
  } else if (dist >= 8) {
    // Overlapping by at least eight bytes: eight-byte steps still read only written bytes.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) std::memcpy(dst + i, src + i, 8);
    for (; i < n; ++i) dst[i] = src[i];
  } else {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

void fill_probs(std::uint16_t* p, std::size_t count) {
  std::fill(p, p + count, k_prob_init);
}

}  // namespace

bool parse_lzma_lclppb(std::uint8_t value, lzma_properties& props) {
  if (value >= 9 * 5 * 5) return false;
  props.lc = value % 9;
  props.lp = (value / 9) % 5;
  props.pb = value / 45;
  return true;
}

std::size_t max_lzma_window() {
  // A 32-bit process has 2 GiB of address space (4 GiB at best), shared with the program, the
  // heap and the output buffers: 512 MiB is the largest window it can count on.
  return sizeof(std::size_t) >= 8 ? std::size_t{3} << 29 : std::size_t{1} << 29;
}

std::size_t lzma_window_size(std::uint64_t dict_size, std::uint64_t unpack_size) {
  const std::uint64_t wanted = std::min(std::max<std::uint64_t>(dict_size, k_min_window),
                                        std::max<std::uint64_t>(unpack_size, 1));
  if (wanted > max_lzma_window()) {
    throw DecodeError(ErrorKind::unsupported,
                      "LZMA dictionary of " + std::to_string(dict_size) + " bytes (" +
                          std::to_string(dict_size >> 20) + " MiB) is too large: this " +
                          std::to_string(sizeof(void*) * 8) + "-bit program decodes with at most " +
                          std::to_string(max_lzma_window() >> 20) + " MiB");
  }
  return static_cast<std::size_t>(wanted);
}

std::size_t lzma_first_window_block() {
  return k_first_allocation;
}

lzma_decoder::lzma_decoder(std::size_t window_size, lzma_window_store* store)
    : win_size_(window_size), store_(store) {}

lzma_decoder::~lzma_decoder() {
  if (store_ != nullptr && cap_ == win_size_ && allocated_ > store_->size) {
    store_->window = std::move(win_);
    store_->size = allocated_;
  }
}

void lzma_decoder::set_properties(const lzma_properties& props) {
  props_ = props;
  literal_.assign(std::size_t{k_literal_coder_size} << (props.lc + props.lp), k_prob_init);
  reset_state();
}

void lzma_decoder::reset_state() {
  fill_probs(&probs_.is_match[0][0], sizeof(probs_) / sizeof(std::uint16_t));
  std::fill(literal_.begin(), literal_.end(), k_prob_init);
  state_ = 0;
  std::fill(std::begin(rep_), std::end(rep_), 0);
  rem_len_ = 0;
}

void lzma_decoder::reset_dictionary() {
  pos_ = 0;
  out_pos_ = 0;
  wrapped_ = false;
  total_ = 0;
  rem_len_ = 0;
}

bool lzma_decoder::start_range(const std::uint8_t* data) {
  range_decoder rc{};
  const bool ok = rc.init(data);
  range_ = rc.range;
  code_ = rc.code;
  return ok;
}

void lzma_decoder::grow() {
  // A kept window that is large enough serves at once, whatever was allocated so far.
  if (store_ != nullptr && store_->window && store_->size >= win_size_) {
    if (pos_ > 0) std::memcpy(store_->window.get(), win_.get(), pos_);
    win_ = std::move(store_->window);
    allocated_ = store_->size;
    store_->size = 0;
    cap_ = win_size_;
    return;
  }
  // One small block first, then the whole window at once: growing in steps left the freed
  // steps resident in the heap (about a second window of peak memory), and untouched pages of
  // the large block cost no memory until the output reaches them.
  const std::size_t new_cap = cap_ == 0 ? std::min(win_size_, k_first_allocation) : win_size_;
  std::unique_ptr<std::uint8_t[]> bigger(new (std::nothrow) std::uint8_t[new_cap]);
  if (!bigger) {
    // A window within the limit that the address space still cannot hold (fragmented 32-bit
    // heap): say so instead of failing with a bare allocation error.
    throw DecodeError(
        ErrorKind::unsupported,
        "not enough memory for the " + std::to_string(new_cap >> 20) + " MiB LZMA window");
  }
  if (pos_ > 0) std::memcpy(bigger.get(), win_.get(), pos_);
  win_ = std::move(bigger);
  cap_ = new_cap;
  allocated_ = new_cap;
}

void lzma_decoder::reserve_window() {
  while (cap_ < win_size_) grow();
}

std::size_t lzma_decoder::prepare_room() {
  if (pos_ == cap_) {
    if (cap_ < win_size_) {
      grow();
    } else {
      pos_ = 0;
      out_pos_ = 0;
      wrapped_ = true;
    }
  }
  return cap_ - pos_;
}

void lzma_decoder::commit(std::size_t count) {
  pos_ += count;
  total_ += count;
}

std::size_t lzma_decoder::take(std::uint8_t* out, std::size_t count) {
  const std::size_t n = std::min(count, pos_ - out_pos_);
  std::memcpy(out, win_.get() + out_pos_, n);
  out_pos_ += n;
  return n;
}

unsigned lzma_decoder::decode_len(range_decoder& rc, len_probs& p, unsigned pos_state) {
  if (rc.bit(p.choice) == 0) return rc.tree<3>(p.low[pos_state]);
  if (rc.bit(p.choice2) == 0) return 8 + rc.tree<3>(p.mid[pos_state]);
  return 16 + rc.tree<8>(p.high);
}

std::uint32_t lzma_decoder::decode_distance(range_decoder& rc, unsigned len) {
  const unsigned len_state = len < 4 ? len : 3;
  const unsigned slot = rc.tree<6>(probs_.pos_slot[len_state]);
  if (slot < 4) return slot;
  const unsigned direct_bits = (slot >> 1) - 1;
  std::uint32_t dist = (2u | (slot & 1u)) << direct_bits;
  if (slot < k_end_pos_model) {
    return dist + rc.reverse_tree(probs_.pos_special + (dist - slot), direct_bits);
  }
  dist += rc.direct(direct_bits - k_align_bits) << k_align_bits;
  return dist + rc.reverse_tree(probs_.align, k_align_bits);
}

lzma_decoder::stop lzma_decoder::decode(std::size_t limit, const std::uint8_t*& in,
                                        const std::uint8_t* in_check) {
  range_decoder rc{range_, code_, in};
  std::uint8_t* const win = win_.get();
  const std::size_t win_size = win_size_;
  const bool wrapped = wrapped_;
  const std::size_t start = pos_;
  std::size_t pos = pos_;
  // Low bits of the position since the dictionary reset, for the position contexts.
  const std::uint32_t pos_base =
      static_cast<std::uint32_t>(total_) - static_cast<std::uint32_t>(pos);
  const std::uint32_t pb_mask = (1u << props_.pb) - 1;
  const std::uint32_t lp_mask = (1u << props_.lp) - 1;
  const unsigned lc = props_.lc;
  std::uint16_t* const literal = literal_.data();
  unsigned state = state_;
  std::uint32_t rep0 = rep_[0], rep1 = rep_[1], rep2 = rep_[2], rep3 = rep_[3];
  std::uint32_t len = rem_len_;
  stop result = stop::limit;

  for (;;) {
    if (len > 0) {
      // Copy a match: distance rep0 + 1, already checked against the window.
      const std::size_t n = std::min<std::size_t>(len, limit - pos);
      copy_match(win, win_size, pos, std::size_t{rep0} + 1, n);
      pos += n;
      len -= static_cast<std::uint32_t>(n);
    }
    if (pos >= limit) break;
    if (rc.in > in_check) {
      result = stop::input;
      break;
    }
    const unsigned pos_state = (pos_base + static_cast<std::uint32_t>(pos)) & pb_mask;
    if (rc.bit(probs_.is_match[state][pos_state]) == 0) {
      const unsigned prev = pos > 0 ? win[pos - 1] : (wrapped ? win[win_size - 1] : 0);
      std::uint16_t* probs =
          literal +
          k_literal_coder_size * ((((pos_base + static_cast<std::uint32_t>(pos)) & lp_mask) << lc) +
                                  (prev >> (8 - lc)));
      unsigned symbol = 1;
      if (state < k_lit_states) {
        // Eight bits, unrolled: the loop test costs as much as a bit here.
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) symbol = (symbol << 1) | rc.bit(probs[symbol]);
      } else {
        unsigned match_byte = win[pos > rep0 ? pos - rep0 - 1 : pos + win_size - rep0 - 1];
        unsigned offs = 0x100;
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
          match_byte <<= 1;
          const unsigned match_bit = match_byte & offs;
          const unsigned b = rc.bit(probs[offs + match_bit + symbol]);
          symbol = (symbol << 1) | b;
          offs &= b ? match_bit : ~match_bit;
        }
      }
      win[pos++] = static_cast<std::uint8_t>(symbol);
      state = k_next_after_literal[state];
      continue;
    }
    if (rc.bit(probs_.is_rep[state]) == 0) {
      len = decode_len(rc, probs_.match_len, pos_state);
      const std::uint32_t dist = decode_distance(rc, len);
      if (dist == 0xFFFFFFFFu) {
        len = 0;
        result = stop::end_marker;
        break;
      }
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      rep0 = dist;
      state = state < k_lit_states ? 7 : 10;
    } else {
      if (rc.bit(probs_.is_rep0[state]) == 0) {
        if (rc.bit(probs_.is_rep0_long[state][pos_state]) == 0) {
          if (rep0 >= (wrapped ? win_size : pos)) throw_damaged("LZMA", "distance out of range");
          win[pos] = win[pos > rep0 ? pos - rep0 - 1 : pos + win_size - rep0 - 1];
          ++pos;
          state = state < k_lit_states ? 9 : 11;
          continue;
        }
      } else {
        std::uint32_t dist;
        if (rc.bit(probs_.is_rep1[state]) == 0) {
          dist = rep1;
        } else {
          if (rc.bit(probs_.is_rep2[state]) == 0) {
            dist = rep2;
          } else {
            dist = rep3;
            rep3 = rep2;
          }
          rep2 = rep1;
        }
        rep1 = rep0;
        rep0 = dist;
      }
      len = decode_len(rc, probs_.rep_len, pos_state);
      state = state < k_lit_states ? 8 : 11;
    }
    if (rep0 >= (wrapped ? win_size : pos)) throw_damaged("LZMA", "distance out of range");
    len += k_match_min_len;
  }

  range_ = rc.range;
  code_ = rc.code;
  in = rc.in;
  total_ += pos - start;
  pos_ = pos;
  state_ = state;
  rep_[0] = rep0;
  rep_[1] = rep1;
  rep_[2] = rep2;
  rep_[3] = rep3;
  rem_len_ = len;
  return result;
}

}  // namespace jev::archive
