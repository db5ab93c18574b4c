// Decoding one PPMd symbol (see ppmd_model.h): the symbol of the current context, or escapes
// to ever shorter contexts with the symbols already ruled out masked, then the statistics
// update that the encoder made after the same symbol.
#include <cstring>

#include "archive/ppmd_model.h"

namespace jev::archive::ppmd {
namespace {

constexpr unsigned k_max_freq = 124;
constexpr unsigned k_period_bits = 7;
constexpr unsigned k_bin_total_bits = 14;
constexpr std::uint8_t k_exp_escape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

[[gnu::always_inline]] inline unsigned high_bits_flag(unsigned symbol) {
  return symbol >= 0x40 ? 8 : 0;
}

[[gnu::always_inline]] inline unsigned probability_mean(unsigned prob) {
  return (prob + (1u << (k_period_bits - 2))) >> k_period_bits;
}

void update_see(see_state* see) {
  if (see->shift < k_period_bits && --see->count == 0) {
    see->summ = static_cast<std::uint16_t>(see->summ << 1);
    see->count = static_cast<std::uint8_t>(3u << see->shift++);
  }
}

}  // namespace

// The probability of the single symbol of a one-symbol context, by its frequency, the
// previous symbol's success, the suffix's size, the high bits of the last and this symbol, and
// whether the current run of successes is long.
std::uint16_t& model::binary_probability() {
  const symbol_state* s = one_state(min_context_);
  hi_bits_flag_ = high_bits_flag(found_->symbol);
  const unsigned column =
      prev_success_ + ns_to_bin_index_[ctx(min_context_->suffix)->num_stats - 1] + hi_bits_flag_ +
      2 * high_bits_flag(s->symbol) + ((run_length_ >> 26) & 0x20);
  return bin_summ_[s->freq - 1][column];
}

see_state* model::escape_estimate(unsigned masked, std::uint32_t& esc_freq) {
  const context* mc = min_context_;
  const unsigned ns = mc->num_stats;
  if (ns == 256) {
    esc_freq = 1;
    return &dummy_see_;
  }
  const unsigned left = ns - masked;
  see_state* see = see_[ns_to_index_[left - 1]] +
                   (left < static_cast<unsigned>(ctx(mc->suffix)->num_stats) - ns) +
                   2 * (mc->summ_freq < 11 * ns) + 4 * (masked > left) + hi_bits_flag_;
  const unsigned r = see->summ >> see->shift;
  see->summ = static_cast<std::uint16_t>(see->summ - r);
  esc_freq = r + (r == 0);
  return see;
}

[[gnu::always_inline]] inline void model::next_context() {
  context* c = ctx(successor(found_));
  if (order_fall_ == 0 && reinterpret_cast<std::uint8_t*>(c) > text_) {
    min_context_ = max_context_ = c;
  } else {
    update_model();
  }
}

// The first state of a context was found.
void model::update_first() {
  symbol_state* s = found_;
  context* mc = min_context_;
  prev_success_ = 2u * s->freq > mc->summ_freq;
  run_length_ += static_cast<std::int32_t>(prev_success_);
  mc->summ_freq = static_cast<std::uint16_t>(mc->summ_freq + 4);
  const unsigned freq = s->freq + 4u;
  s->freq = static_cast<std::uint8_t>(freq);
  if (freq > k_max_freq) rescale();
  next_context();
}

// A later state was found: it moves ahead of its neighbour when it overtakes it.
void model::update_later() {
  symbol_state* s = found_;
  const unsigned freq = s->freq + 4u;
  min_context_->summ_freq = static_cast<std::uint16_t>(min_context_->summ_freq + 4);
  s->freq = static_cast<std::uint8_t>(freq);
  if (freq > s[-1].freq) {
    const symbol_state moved = s[0];
    s[0] = s[-1];
    s[-1] = moved;
    found_ = --s;
    if (freq > k_max_freq) rescale();
  }
  next_context();
}

void model::update_after_escape() {
  symbol_state* s = found_;
  const unsigned freq = s->freq + 4u;
  run_length_ = init_run_length_;
  min_context_->summ_freq = static_cast<std::uint16_t>(min_context_->summ_freq + 4);
  s->freq = static_cast<std::uint8_t>(freq);
  if (freq > k_max_freq) rescale();
  update_model();
}

// After an escape: the next shorter context with more symbols than were masked codes the
// symbol among its unmasked ones, or escapes again; an escape from order 0 is the end mark.
int model::decode_escaped(range_state& rc, std::uint8_t* mask) {
  for (;;) {
    context* mc = min_context_;
    const unsigned masked = mc->num_stats;
    do {
      ++order_fall_;
      if (mc->suffix == 0) return k_end_mark;
      mc = ctx(mc->suffix);
    } while (mc->num_stats == masked);
    min_context_ = mc;
    symbol_state* const first = stats(mc);
    symbol_state* const end = first + mc->num_stats;
    // Two sums side by side: the loads of one state do not wait for the other's.
    const symbol_state* p = first;
    std::uint32_t high = (mc->num_stats & 1) != 0 ? p->freq & mask[p->symbol] : 0;
    p += mc->num_stats & 1;
    std::uint32_t other = 0;
    for (; p != end; p += 2) {
      high += p[0].freq & mask[p[0].symbol];
      other += p[1].freq & mask[p[1].symbol];
    }
    high += other;
    std::uint32_t total;
    see_state* see = escape_estimate(masked, total);
    total += high;
    const std::uint32_t count = rc.threshold(total);
    if (count < high) {
      symbol_state* s = first;
      std::uint32_t low = 0;
      for (;; ++s) {
        const std::uint32_t freq = s->freq & mask[s->symbol];
        if (low + freq > count) break;
        low += freq;
      }
      rc.decode(low, s->freq);
      update_see(see);
      found_ = s;
      const std::uint8_t symbol = s->symbol;
      update_after_escape();
      return symbol;
    }
    if (count >= total) return k_data_error;
    rc.decode(high, total - high);
    see->summ = static_cast<std::uint16_t>(see->summ + total);
    for (const symbol_state* p = first; p != end; ++p) mask[p->symbol] = 0;
  }
}

[[gnu::always_inline]] inline int model::decode_symbol(range_state& rc) {
  std::uint8_t mask[256];  // 0 for the symbols of the contexts escaped from
  context* const mc = min_context_;
  if (mc->num_stats != 1) {
    symbol_state* s = stats(mc);
    const std::uint32_t summ = mc->summ_freq;
    const std::uint32_t count = rc.threshold(summ);
    std::uint32_t high = s->freq;
    if (count < high) {
      rc.decode(0, high);
      found_ = s;
      const std::uint8_t symbol = s->symbol;
      update_first();
      return symbol;
    }
    prev_success_ = 0;
    for (unsigned i = mc->num_stats - 1u; i > 0; --i) {
      ++s;
      high += s->freq;
      if (high > count) {
        rc.decode(high - s->freq, s->freq);
        found_ = s;
        const std::uint8_t symbol = s->symbol;
        update_later();
        return symbol;
      }
    }
    if (count >= summ) return k_data_error;
    hi_bits_flag_ = high_bits_flag(found_->symbol);
    rc.decode(high, summ - high);
    std::memset(mask, 0xFF, sizeof mask);
    for (const symbol_state* p = stats(mc); p <= s; ++p) mask[p->symbol] = 0;
  } else {
    symbol_state* s = one_state(mc);
    std::uint16_t& prob = binary_probability();
    const std::uint32_t bound = (rc.range >> k_bin_total_bits) * prob;
    if (rc.code < bound) {
      rc.range = bound;
      rc.normalize();
      prob = static_cast<std::uint16_t>(prob + (1u << k_period_bits) - probability_mean(prob));
      found_ = s;
      const std::uint8_t symbol = s->symbol;
      s->freq = static_cast<std::uint8_t>(s->freq + (s->freq < 128));
      prev_success_ = 1;
      ++run_length_;
      next_context();
      return symbol;
    }
    rc.code -= bound;
    rc.range -= bound;
    rc.normalize();
    prob = static_cast<std::uint16_t>(prob - probability_mean(prob));
    init_esc_ = k_exp_escape[prob >> 10];
    std::memset(mask, 0xFF, sizeof mask);
    mask[s->symbol] = 0;
    prev_success_ = 0;
  }
  return decode_escaped(rc, mask);
}

std::size_t model::decode(std::uint8_t* out, std::size_t count, range_state& rc,
                          const std::uint8_t* in_limit, int& status) {
  range_state local = rc;
  std::size_t done = 0;
  while (done < count && local.in < in_limit) {
    const int symbol = decode_symbol(local);
    if (symbol < 0) {
      status = symbol;
      break;
    }
    out[done++] = static_cast<std::uint8_t>(symbol);
  }
  rc = local;
  return done;
}

}  // namespace jev::archive::ppmd
