// The windows of the decoding threads. At most `slots` units hold a window at once (the ones
// being decoded and the ones whose output, still in their windows, waits to be written); a
// window comes back with its slot and serves the next unit, so its pages are faulted in once.
// Not locked: the pipeline uses it under its own mutex.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "archive/lzma_decoder.h"

namespace jev::archive {

class WindowPool {
 public:
  explicit WindowPool(std::size_t slots) : free_slots_(slots) {}

  bool slot_free() const { return free_slots_ > 0; }

  // Takes a free slot, with a spare window when there is one (possibly too small: the caller
  // makes its own then). Only when slot_free().
  lzma_window_store take() {
    --free_slots_;
    lzma_window_store window;
    if (!spare_.empty()) {
      window = std::move(spare_.back());
      spare_.pop_back();
    }
    return window;
  }

  // Frees a slot, keeping its window (if any) for the next unit. The spare windows are never
  // more than the free slots, so the windows in memory never exceed the slots.
  void give_back(lzma_window_store window) {
    ++free_slots_;
    if (window.window) spare_.push_back(std::move(window));
  }

 private:
  std::size_t free_slots_;
  std::vector<lzma_window_store> spare_;
};

}  // namespace jev::archive
