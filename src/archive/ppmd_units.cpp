// The PPMd model's sub-allocator (see ppmd_model.h): 12-byte units in blocks of 1 to 128
// units, kept in free lists by size class, taken from the free area between the states (low)
// and the contexts (high), and, when that is used up, from merged free blocks or the top of
// the text area. The order of its choices decides when the model restarts.
#include <cstring>

#include "archive/ppmd_model.h"

namespace jev::archive::ppmd {
namespace {

// A free block while the free lists are merged: stamp 0 marks it free (the first two bytes of
// a used unit are a context's symbol count or a state's symbol and non-zero frequency).
struct [[gnu::may_alias]] free_node {
  std::uint16_t stamp;
  std::uint16_t units;
  std::uint32_t next;
};

}  // namespace

void model::insert_node(void* node, unsigned index) {
  std::memcpy(node, &free_list_[index], sizeof(std::uint32_t));
  free_list_[index] = offset_of(node);
}

void* model::remove_node(unsigned index) {
  std::uint8_t* node = at(free_list_[index]);
  std::memcpy(&free_list_[index], node, sizeof(std::uint32_t));
  return node;
}

void model::split_block(void* block, unsigned old_index, unsigned new_index) {
  const unsigned rest = index_to_units_[old_index] - index_to_units_[new_index];
  std::uint8_t* p = static_cast<std::uint8_t*>(block) + index_to_units_[new_index] * k_unit;
  unsigned i = units_index(rest);
  if (index_to_units_[i] != rest) {
    const unsigned head = index_to_units_[--i];
    insert_node(p + head * k_unit, rest - head - 1);
  }
  insert_node(p, i);
}

// Merges free blocks that lie next to each other and sorts them back into the lists. The walk
// order (lists from the smallest size, each from its front, chained in reverse) decides which
// blocks later allocations get, so it is kept exactly.
void model::glue_free_blocks() {
  glue_count_ = 255;
  if (lo_unit_ != hi_unit_) reinterpret_cast<free_node*>(lo_unit_)->stamp = 1;
  const auto node_at = [this](std::uint32_t offset) {
    return reinterpret_cast<free_node*>(at(offset));
  };
  std::uint32_t head = 0;
  for (unsigned i = 0; i < k_indexes; ++i) {
    std::uint32_t next = free_list_[i];
    free_list_[i] = 0;
    while (next != 0) {
      free_node* node = node_at(next);
      const std::uint32_t current = next;
      std::memcpy(&next, node, sizeof next);
      node->stamp = 0;
      node->units = index_to_units_[i];
      node->next = head;
      head = current;
    }
  }
  // Blocks swallowed before their turn leave the chain; one swallowed after it keeps its place
  // with 0 units, which the refill below passes before the swallowing block overwrites it.
  std::uint32_t* link = &head;
  for (std::uint32_t n = head; n != 0;) {
    free_node* node = node_at(n);
    n = node->next;
    std::uint32_t units = node->units;
    if (units == 0) {
      *link = n;
      continue;
    }
    link = &node->next;
    for (;;) {
      free_node* follower =
          reinterpret_cast<free_node*>(reinterpret_cast<std::uint8_t*>(node) + units * k_unit);
      units += follower->units;
      if (follower->stamp != 0 || units >= 0x10000) break;
      node->units = static_cast<std::uint16_t>(units);
      follower->units = 0;
    }
  }
  for (std::uint32_t n = head; n != 0;) {
    free_node* node = node_at(n);
    n = node->next;
    unsigned units = node->units;
    if (units == 0) continue;
    auto* p = reinterpret_cast<std::uint8_t*>(node);
    for (; units > 128; units -= 128, p += 128 * k_unit) insert_node(p, k_indexes - 1);
    unsigned i = units_index(units);
    if (index_to_units_[i] != units) {
      const unsigned first = index_to_units_[--i];
      insert_node(p + first * k_unit, units - first - 1);
    }
    insert_node(p, i);
  }
}

void* model::alloc_units_rare(unsigned index) {
  if (glue_count_ == 0) {
    glue_free_blocks();
    if (free_list_[index] != 0) return remove_node(index);
  }
  unsigned i = index;
  do {
    if (++i == k_indexes) {
      // Nothing larger is free: take the units from the top of the text area.
      const std::uint32_t bytes = index_to_units_[index] * k_unit;
      --glue_count_;
      if (static_cast<std::uint32_t>(units_start_ - text_) <= bytes) return nullptr;
      units_start_ -= bytes;
      return units_start_;
    }
  } while (free_list_[i] == 0);
  void* block = remove_node(i);
  split_block(block, i, index);
  return block;
}

void* model::alloc_units(unsigned index) {
  if (free_list_[index] != 0) return remove_node(index);
  const std::uint32_t bytes = index_to_units_[index] * k_unit;
  if (static_cast<std::uint32_t>(hi_unit_ - lo_unit_) >= bytes) {
    void* block = lo_unit_;
    lo_unit_ += bytes;
    return block;
  }
  return alloc_units_rare(index);
}

context* model::alloc_context() {
  if (hi_unit_ != lo_unit_) return reinterpret_cast<context*>(hi_unit_ -= k_unit);
  if (free_list_[0] != 0) return static_cast<context*>(remove_node(0));
  return static_cast<context*>(alloc_units_rare(0));
}

}  // namespace jev::archive::ppmd
