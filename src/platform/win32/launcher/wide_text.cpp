// Text building for the launcher: a heap buffer of UTF-16 characters and the split of the own
// command line into arguments as written.
#include "platform/win32/launcher/launcher.h"

namespace jev::launcher {

unsigned text_length(const wchar_t* text) {
  unsigned n = 0;
  while (text[n] != 0) ++n;
  return n;
}

void WideText::reserve(unsigned count) {
  if (count + 1 <= capacity) return;
  unsigned wanted = capacity < 64 ? 64 : capacity;
  while (wanted < count + 1) wanted *= 2;
  HANDLE heap = ::GetProcessHeap();
  void* grown = chars == nullptr ? ::HeapAlloc(heap, 0, wanted * sizeof(wchar_t))
                                 : ::HeapReAlloc(heap, 0, chars, wanted * sizeof(wchar_t));
  if (grown == nullptr) ::ExitProcess(ERROR_NOT_ENOUGH_MEMORY);
  chars = static_cast<wchar_t*>(grown);
  capacity = wanted;
}

void WideText::append(const wchar_t* text, unsigned count) {
  reserve(length + count);
  for (unsigned i = 0; i < count; ++i) chars[length + i] = text[i];
  length += count;
  chars[length] = 0;
}

void WideText::append(const wchar_t* text) {
  append(text, text_length(text));
}

void WideText::append_decimal(unsigned long long value) {
  wchar_t digits[24];
  unsigned n = 0;
  do {
    digits[n++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) append(digits[--n]);
}

const wchar_t* WideText::c_str() {
  reserve(length);
  chars[length] = 0;
  return chars;
}

namespace {

bool is_blank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

// The program name: up to the closing quote when it starts with one, else up to a blank.
const wchar_t* skip_program_name(const wchar_t* p) {
  if (*p == L'"') {
    ++p;
    while (*p != 0 && *p != L'"') ++p;
    if (*p == L'"') ++p;
  } else {
    while (*p != 0 && !is_blank(*p)) ++p;
  }
  return p;
}

}  // namespace

void append_arguments(WideText& out, const wchar_t* command_line) {
  const wchar_t* p = skip_program_name(command_line);
  for (;;) {
    while (is_blank(*p)) ++p;
    if (*p == 0) return;
    const wchar_t* start = p;
    bool quoted = false;
    unsigned backslashes = 0;
    for (; *p != 0 && (quoted || !is_blank(*p)); ++p) {
      if (*p == L'\\') {
        ++backslashes;
        continue;
      }
      if (*p == L'"' && backslashes % 2 == 0) quoted = !quoted;
      backslashes = 0;
    }
    out.append(start, static_cast<unsigned>(p - start));
    out.append(L' ');
  }
}

}  // namespace jev::launcher
