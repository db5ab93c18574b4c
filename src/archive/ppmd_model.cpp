// The PPMd model's start and growth (see ppmd_model.h): the tables, the restart, new contexts
// and symbols after a decoded symbol, and the halving of statistics. The unit sub-allocator is
// in ppmd_units.cpp, the per-symbol decoding in ppmd_symbol.cpp.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "archive/ppmd_model.h"

namespace jev::archive::ppmd {
namespace {

// The symbol decoder calls rescale() above this same value, so a frequency of at most 124 plus its
// step of 4 still fits in a byte.
constexpr unsigned k_max_freq = 124;
constexpr std::uint16_t k_init_bin_esc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                             0x64A1, 0x5ABC, 0x6632, 0x6051};

}  // namespace

// The first byte must be 0 and the next four form the code, highest byte first. A code of
// 0xFFFFFFFF is refused because the code has to stay below the range.
bool range_state::init(const std::uint8_t* data) {
  range = 0xFFFFFFFFu;
  code = (std::uint32_t{data[1]} << 24) | (std::uint32_t{data[2]} << 16) |
         (std::uint32_t{data[3]} << 8) | data[4];
  in = data + 5;
  return data[0] == 0 && code != 0xFFFFFFFFu;
}

// align_ pads the block so that its end, from which units are laid out, is a multiple of 4 from
// the base: memory 2049 gives 3 and 2052 bytes in all.
model::model(unsigned order, std::uint32_t memory)
    : size_(memory), align_((4 - memory) & 3), max_order_(order) {
  memory_.reset(new (std::nothrow) std::uint8_t[std::size_t{align_} + size_]);
  base_ = memory_.get();
  if (base_ == nullptr) return;
  unsigned units = 0;
  // Builds the 38 size classes: 1 to 4 units, then 6 to 12 by twos, 15 to 24 by threes and 28 to
  // 128 by fours. A request rounds up, so 5 units map to class 4, which holds 6.
  for (unsigned i = 0; i < k_indexes; ++i) {
    const unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
    for (unsigned n = 0; n < step; ++n) units_to_index_[units++] = static_cast<std::uint8_t>(i);
    index_to_units_[i] = static_cast<std::uint8_t>(units);
  }
  ns_to_bin_index_[0] = 0;
  ns_to_bin_index_[1] = 2;
  std::fill(ns_to_bin_index_ + 2, ns_to_bin_index_ + 11, std::uint8_t{4});
  std::fill(ns_to_bin_index_ + 11, ns_to_bin_index_ + 256, std::uint8_t{6});
  // Classes of escape contexts by the number of symbols left: 0, 1, 2, then runs of 1, 2, 3...
  unsigned value = 3;
  unsigned left = 1;
  for (unsigned n = 0; n < 256; ++n) {
    if (n < 3) {
      ns_to_index_[n] = static_cast<std::uint8_t>(n);
      continue;
    }
    ns_to_index_[n] = static_cast<std::uint8_t>(value);
    // Index 3 gets class 3, indexes 4 and 5 class 4, 6 to 8 class 5. The last run ends exactly at
    // 255 with class 24, the last row of see_.
    if (--left == 0) left = ++value - 2;
  }
  restart();
}

// Also the answer to a full memory: all contexts are forgotten and decoding goes on from a fresh
// order-0 context.
void model::restart() {
  std::memset(free_list_, 0, sizeof free_list_);
  text_ = at(align_);
  hi_unit_ = text_ + size_;
  // Text grows up from the bottom and units fill about seven eighths at the top: 2048 bytes give
  // 147 units (1764 bytes) and leave 284 for text.
  lo_unit_ = units_start_ = hi_unit_ - size_ / 8 / k_unit * 7 * k_unit;
  glue_count_ = 0;
  order_fall_ = max_order_;
  // Negative until enough successes follow: order 6 starts at -7, and binary_probability() reads
  // the sign as its run flag.
  run_length_ = init_run_length_ = -static_cast<std::int32_t>(std::min(max_order_, 12u)) - 1;
  prev_success_ = 0;

  hi_unit_ -= k_unit;
  context* root = reinterpret_cast<context*>(hi_unit_);
  symbol_state* s = reinterpret_cast<symbol_state*>(lo_unit_);
  // Two 6-byte states share a unit, so 256 states take 128 units.
  lo_unit_ += 256 / 2 * k_unit;
  min_context_ = max_context_ = root;
  found_ = s;
  root->num_stats = 256;
  // Each symbol starts with frequency 1; the extra 1 is the escape's share.
  root->summ_freq = 256 + 1;
  root->stats = offset_of(s);
  root->suffix = 0;
  for (unsigned i = 0; i < 256; ++i) s[i] = {static_cast<std::uint8_t>(i), 1, 0, 0};

  for (unsigned i = 0; i < 128; ++i) {
    for (unsigned k = 0; k < 8; ++k) {
      const auto value = static_cast<std::uint16_t>((1u << 14) - k_init_bin_esc[k] / (i + 2));
      for (unsigned m = 0; m < 64; m += 8) bin_summ_[i][k + m] = value;
    }
  }
  for (unsigned i = 0; i < 25; ++i) {
    // Read as summ >> shift, the first estimate is 5 * i + 10, from 10 in row 0 to 130 in row 24.
    for (see_state& see : see_[i]) see = {static_cast<std::uint16_t>((5 * i + 10) << 3), 3, 4};
  }
  // Shift 7 keeps update_see() from adapting this entry, which serves contexts holding all 256
  // symbols.
  dummy_see_ = {0, 7, 64};
}

// ---- growth after a symbol -----------------------------------------------------------------

// The contexts of the found state's text successor, one per suffix context that still points
// to the same text, each with that text's next symbol; returns the longest (or null when the
// memory is full).
context* model::create_successors() {
  context* c = min_context_;
  const std::uint32_t up_branch = successor(found_);
  const std::uint8_t symbol = found_->symbol;
  symbol_state* chain[k_max_order + 1];
  unsigned count = 0;
  // With order_fall_ 0 the caller links the found state itself, so only shorter contexts are
  // collected.
  if (order_fall_ != 0) chain[count++] = found_;
  while (c->suffix != 0) {
    c = ctx(c->suffix);
    symbol_state* s = one_state(c);
    if (c->num_stats != 1) {
      for (s = stats(c); s->symbol != symbol; ++s) {
      }
    }
    const std::uint32_t next = successor(s);
    // This suffix already leads to a context of its own, which becomes the parent of the new ones,
    // or the result if none are needed.
    if (next != up_branch) {
      c = ctx(next);
      if (count == 0) return c;
      break;
    }
    chain[count++] = s;
  }
  const std::uint8_t new_symbol = *at(up_branch);
  std::uint32_t new_freq;
  if (c->num_stats == 1) {
    new_freq = one_state(c)->freq;
  } else {
    const symbol_state* s = stats(c);
    while (s->symbol != new_symbol) ++s;
    // Estimates the first frequency from the parent's statistics. With frequency 11, 3 symbols and
    // summ_freq 19, cf is 10 and s0 is 6, giving 1 + 25 / 12 + 1 = 4.
    const std::uint32_t cf = s->freq - 1u;
    const std::uint32_t s0 = c->summ_freq - c->num_stats - cf;
    new_freq = 1 + (2 * cf <= s0 ? (5 * cf > s0) : (2 * cf + s0 - 1) / (2 * s0) + 1);
  }
  // The chain was filled from longest to shortest and is emptied from its end, so each child finds
  // its suffix already built. A failure midway leaves partial links, which the caller's restart
  // discards.
  do {
    context* child = alloc_context();
    if (child == nullptr) return nullptr;
    child->num_stats = 1;
    symbol_state* one = one_state(child);
    one->symbol = new_symbol;
    one->freq = static_cast<std::uint8_t>(new_freq);
    set_successor(one, up_branch + 1);
    child->suffix = offset_of(c);
    set_successor(chain[--count], offset_of(child));
    c = child;
  } while (count != 0);
  return c;
}

void model::update_suffix_freq() {
  context* c = ctx(min_context_->suffix);
  if (c->num_stats == 1) {
    symbol_state* s = one_state(c);
    if (s->freq < 32) ++s->freq;
    return;
  }
  // The search has no end test: it relies on a shorter context holding every symbol of the longer
  // one.
  symbol_state* s = stats(c);
  if (s->symbol != found_->symbol) {
    do ++s;
    while (s->symbol != found_->symbol);
    if (s[0].freq >= s[-1].freq) {
      std::swap(s[0], s[-1]);
      --s;
    }
  }
  // The limit of 115 keeps the result at 116 or less, so no rescale is needed here.
  if (s->freq < k_max_freq - 9) {
    s->freq = static_cast<std::uint8_t>(s->freq + 2);
    c->summ_freq = static_cast<std::uint16_t>(c->summ_freq + 2);
  }
}

// Adds the found symbol to `c`, a longer context than the one it was found in; false when the
// memory is full. `ns` and `s0` are the symbol count and escape frequency of that context.
bool model::add_symbol_to(context* c, unsigned ns, unsigned s0, std::uint32_t successor) {
  const unsigned ns1 = c->num_stats;
  std::uint32_t sum;
  if (ns1 != 1) {
    if ((ns1 & 1) == 0) {  // the states fill their units: move to a larger block if needed
      const unsigned old_units = ns1 >> 1;
      const unsigned i = units_index(old_units);
      // For example, 8 states fill 4 units and a ninth needs class 4, so the block moves; 10
      // states fill 5 units of a 6-unit block and stay.
      if (i != units_index(old_units + 1)) {
        void* block = alloc_units(i + 1);
        if (block == nullptr) return false;
        void* old = stats(c);
        std::memcpy(block, old, old_units * k_unit);
        // Only after the copy, since the free-list link overwrites the block's first four bytes.
        insert_node(old, i);
        c->stats = offset_of(block);
      }
    }
    sum = c->summ_freq;
    sum += (2 * ns1 < ns) + 2 * ((4 * ns1 <= ns) & (sum <= 8 * ns1));
  } else {
    auto* s = static_cast<symbol_state*>(alloc_units(0));
    if (s == nullptr) return false;
    *s = *one_state(c);
    // The single state overlaps this field, so it must be copied out first.
    c->stats = offset_of(s);
    unsigned freq = s->freq;
    freq = freq < k_max_freq / 4 - 1 ? freq * 2 : k_max_freq - 4;
    s->freq = static_cast<std::uint8_t>(freq);
    sum = freq + init_esc_ + (ns > 3);
  }
  symbol_state* s = stats(c) + ns1;
  // Weighs the new symbol by its frequency where it was found. With sum 13, frequency 4 and s0 10,
  // cf is 152 and sf 23; 152 is at least 138, so the symbol starts at 4 and sum becomes 17.
  std::uint32_t cf = 2 * (sum + 6) * found_->freq;
  const std::uint32_t sf = s0 + sum;
  s->symbol = found_->symbol;
  c->num_stats = static_cast<std::uint16_t>(ns1 + 1);
  set_successor(s, successor);
  if (cf < 6 * sf) {
    cf = 1 + (cf > sf) + (cf >= 4 * sf);
    sum += 3;
  } else {
    cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
    sum += cf;
  }
  c->summ_freq = static_cast<std::uint16_t>(sum);
  s->freq = static_cast<std::uint8_t>(cf);
  return true;
}

void model::update_model() {
  if (found_->freq < k_max_freq / 4 && min_context_->suffix != 0) update_suffix_freq();
  if (order_fall_ == 0) {
    context* c = create_successors();
    if (c == nullptr) return restart();
    min_context_ = max_context_ = c;
    set_successor(found_, offset_of(c));
    return;
  }
  *text_++ = found_->symbol;
  if (text_ >= units_start_) return restart();
  // Taken after the byte is stored, so it is at least 1 and 0 can mean no successor.
  std::uint32_t max_successor = offset_of(text_);
  std::uint32_t min_successor = successor(found_);
  if (min_successor != 0) {
    // Units lie above the text, so a larger offset is a context.
    if (min_successor <= max_successor) {  // a text position: make the contexts
      context* c = create_successors();
      if (c == nullptr) return restart();
      min_successor = offset_of(c);
    }
    if (--order_fall_ == 0) {
      max_successor = min_successor;
      // The added symbols will point straight to the context, so the text byte just stored is not
      // needed.
      text_ -= (max_context_ != min_context_);
    }
  } else {
    set_successor(found_, max_successor);
    min_successor = offset_of(min_context_);
  }
  context* const found_in = min_context_;
  context* c = max_context_;
  min_context_ = max_context_ = ctx(min_successor);
  const unsigned ns = found_in->num_stats;
  const unsigned s0 = found_in->summ_freq - ns - (found_->freq - 1u);
  // Every context longer than the one that coded the symbol learns it, longest first, which also
  // fixes the order of allocations.
  for (; c != found_in; c = ctx(c->suffix)) {
    if (!add_symbol_to(c, ns, s0, max_successor)) return restart();
  }
}

// ---- halving -------------------------------------------------------------------------------

void model::rescale() {
  symbol_state* const first = stats(min_context_);
  symbol_state* s = found_;
  if (s != first) {  // the found state goes to the front
    const symbol_state moved = *s;
    for (; s != first; --s) s[0] = s[-1];
    *s = moved;
  }
  unsigned sum = s->freq;
  unsigned esc = min_context_->summ_freq - sum;
  // With order_fall_ nonzero halving rounds up and a frequency of 1 survives; at 0 it drops to 0
  // and the state is removed.
  const unsigned adder = order_fall_ != 0;
  sum = (sum + 4 + adder) >> 1;
  s->freq = static_cast<std::uint8_t>(sum);
  for (unsigned i = min_context_->num_stats - 1u; i > 0; --i) {
    unsigned freq = (++s)->freq;
    // Taking off each old frequency leaves the escape share in esc.
    esc -= freq;
    freq = (freq + adder) >> 1;
    sum += freq;
    s->freq = static_cast<std::uint8_t>(freq);
    if (freq > s[-1].freq) {  // keep the states sorted by frequency
      const symbol_state moved = *s;
      symbol_state* to = s;
      do to[0] = to[-1];
      while (--to != first && freq > to[-1].freq);
      *to = moved;
    }
  }
  if (s->freq == 0) {
    remove_zero_freqs(s, esc);
    // The remaining state now occupies summ_freq and stats, so writing summ_freq would destroy it.
    if (min_context_->num_stats == 1) return;
  }
  min_context_->summ_freq = static_cast<std::uint16_t>(sum + esc - (esc >> 1));
  // The states may have moved to another block, and the found one is now at the front.
  found_ = stats(min_context_);
}

// Drops the states whose frequency fell to 0 (`last` is the last state), shrinking the block;
// a context left with one symbol keeps it in place.
void model::remove_zero_freqs(symbol_state* last, unsigned& esc) {
  context* const mc = min_context_;
  symbol_state* const first = stats(mc);
  unsigned removed = 0;
  // Stops at the latest at the first state, the found one, whose frequency cannot be 0 here.
  do ++removed;
  while ((--last)->freq == 0);
  esc += removed;
  const unsigned old_ns = mc->num_stats;
  const unsigned new_ns = old_ns - removed;
  mc->num_stats = static_cast<std::uint16_t>(new_ns);
  const unsigned old_units = (old_ns + 1) >> 1;
  if (new_ns == 1) {
    symbol_state only = *first;
    unsigned freq = only.freq;
    // Scales the frequency down together with esc: esc 5 and frequency 60 become 2 and 30, then 1
    // and 15.
    do {
      esc >>= 1;
      freq = (freq + 1) >> 1;
    } while (esc > 1);
    only.freq = static_cast<std::uint8_t>(freq);
    *one_state(mc) = only;
    found_ = one_state(mc);
    insert_node(first, units_index(old_units));
    return;
  }
  const unsigned new_units = (new_ns + 1) >> 1;
  const unsigned i0 = units_index(old_units);
  const unsigned i1 = units_index(new_units);
  if (i0 == i1) return;
  // A free block of the exact class is preferred to cutting this one; the encoder's allocations
  // must be matched.
  if (free_list_[i1] != 0) {
    void* block = remove_node(i1);
    mc->stats = offset_of(block);
    std::memcpy(block, first, new_units * k_unit);
    insert_node(first, i0);
  } else {
    split_block(first, i0, i1);
  }
}

}  // namespace jev::archive::ppmd
