// The two memory routines the compiler may call for copies and zero-initialised structures;
// the launcher links no C runtime that would provide them. Built with
// -fno-tree-loop-distribute-patterns so that these loops do not turn into calls to themselves.
#include <stddef.h>

extern "C" void* memset(void* target, int value, size_t count) {
  auto* p = static_cast<unsigned char*>(target);
  while (count-- != 0) *p++ = static_cast<unsigned char>(value);
  return target;
}

extern "C" void* memcpy(void* target, const void* source, size_t count) {
  auto* to = static_cast<unsigned char*>(target);
  const auto* from = static_cast<const unsigned char*>(source);
  while (count-- != 0) *to++ = *from++;
  return target;
}
