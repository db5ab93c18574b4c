// The 32-bit x86 plug-in call, run as 32-bit Linux code: exports declared with 0, 2, 15 and 16
// parameters in the standard convention (the callee pops them) and cdecl exports (the caller
// pops), called through an assembly harness that loads known values into the callee-saved
// registers and checks them and the stack position after the call.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>

#include "platform/win32/call_export_x86.h"

namespace {

// What the harness saw after jev_call_export_x86 returned.
struct CallCheck {
  std::uint32_t answer;
  std::uint32_t ebx, esi, edi, ebp;
  std::int32_t esp_shift;  // stack position after the call minus before it
};

}  // namespace

extern "C" void jev_test_checked_call(const void* function, const std::uint32_t* arguments,
                                      CallCheck* check);

// The values the harness loads into the callee-saved registers before the call.
#define JEV_EBX 0xB1B2B3B4
#define JEV_ESI 0x51525354
#define JEV_EDI 0xD1D2D3D4
#define JEV_EBP 0xE1E2E3E4
#define JEV_TEXT2(x) #x
#define JEV_TEXT(x) JEV_TEXT2(x)

// The harness keeps its own frame pointer and the result address in a static block (reached
// through the GOT, so it works in a position-independent executable): after the call no
// register and no stack slot can be trusted until they are checked.
// clang-format off
asm(".pushsection .bss\n"
    ".p2align 2\n"
    "jev_test_state:\n"
    "  .space 40\n"  // ebp, check, esp before, answer, ebx, esi, edi, ebp after, shift
    ".popsection\n"
    ".pushsection .text\n"
    ".globl jev_test_checked_call\n"
    ".type jev_test_checked_call, @function\n"
    "jev_test_checked_call:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  call 1f\n"
    "1:\n"
    "  popl %ecx\n"
    "  addl $_GLOBAL_OFFSET_TABLE_+(.-1b), %ecx\n"
    "  leal jev_test_state@GOTOFF(%ecx), %ecx\n"
    "  movl %ebp, 0(%ecx)\n"
    "  movl 16(%ebp), %eax\n"
    "  movl %eax, 4(%ecx)\n"
    "  pushl 12(%ebp)\n"
    "  pushl 8(%ebp)\n"
    "  movl %esp, 8(%ecx)\n"
    "  movl $" JEV_TEXT(JEV_EBX) ", %ebx\n"
    "  movl $" JEV_TEXT(JEV_ESI) ", %esi\n"
    "  movl $" JEV_TEXT(JEV_EDI) ", %edi\n"
    "  movl $" JEV_TEXT(JEV_EBP) ", %ebp\n"
    "  call jev_call_export_x86\n"
    "  movl %esp, %ecx\n"
    "  leal -64(%esp), %esp\n"  // room for the call below, away from the frame
    "  call 2f\n"
    "2:\n"
    "  popl %edx\n"
    "  addl $_GLOBAL_OFFSET_TABLE_+(.-2b), %edx\n"
    "  leal jev_test_state@GOTOFF(%edx), %edx\n"
    "  subl 8(%edx), %ecx\n"
    "  movl %eax, 12(%edx)\n"
    "  movl %ebx, 16(%edx)\n"
    "  movl %esi, 20(%edx)\n"
    "  movl %edi, 24(%edx)\n"
    "  movl %ebp, 28(%edx)\n"
    "  movl %ecx, 32(%edx)\n"
    "  movl 0(%edx), %ebp\n"
    "  leal -12(%ebp), %esp\n"
    "  movl 4(%edx), %ecx\n"
    "  movl 12(%edx), %eax\n"
    "  movl %eax, 0(%ecx)\n"
    "  movl 16(%edx), %eax\n"
    "  movl %eax, 4(%ecx)\n"
    "  movl 20(%edx), %eax\n"
    "  movl %eax, 8(%ecx)\n"
    "  movl 24(%edx), %eax\n"
    "  movl %eax, 12(%ecx)\n"
    "  movl 28(%edx), %eax\n"
    "  movl %eax, 16(%ecx)\n"
    "  movl 32(%edx), %eax\n"
    "  movl %eax, 20(%ecx)\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n"
    ".size jev_test_checked_call, . - jev_test_checked_call\n"
    ".popsection\n");
// clang-format on

namespace {

// Depends on every value and its position, so a swapped or shifted argument changes it.
std::uint32_t mix(std::initializer_list<std::uint32_t> values) {
  std::uint32_t h = 0x811C9DC5u;
  for (std::uint32_t v : values) h = (h ^ v) * 16777619u + 0x9E3779B9u;
  return h;
}

#define JEV_PARAMS_15                                                                            \
  std::uint32_t a1, std::uint32_t a2, std::uint32_t a3, std::uint32_t a4, std::uint32_t a5,      \
      std::uint32_t a6, std::uint32_t a7, std::uint32_t a8, std::uint32_t a9, std::uint32_t a10, \
      std::uint32_t a11, std::uint32_t a12, std::uint32_t a13, std::uint32_t a14,                \
      std::uint32_t a15
#define JEV_ARGS_15 a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15

// Exports in the standard convention: each removes its own parameters (0, 8, 60, 64 bytes).
[[gnu::stdcall, gnu::noinline]] std::uint32_t std_0() {
  return mix({});
}
[[gnu::stdcall, gnu::noinline]] std::uint32_t std_2(std::uint32_t a1, std::uint32_t a2) {
  return mix({a1, a2});
}
[[gnu::stdcall, gnu::noinline]] std::uint32_t std_15(JEV_PARAMS_15) {
  return mix({JEV_ARGS_15});
}
[[gnu::stdcall, gnu::noinline]] std::uint32_t std_16(JEV_PARAMS_15, std::uint32_t a16) {
  return mix({JEV_ARGS_15, a16});
}

// Exports that leave the removal to the caller.
[[gnu::cdecl, gnu::noinline]] std::uint32_t cdecl_0() {
  return mix({});
}
[[gnu::cdecl, gnu::noinline]] std::uint32_t cdecl_2(std::uint32_t a1, std::uint32_t a2) {
  return mix({a1, a2});
}
[[gnu::cdecl, gnu::noinline]] std::uint32_t cdecl_15(JEV_PARAMS_15) {
  return mix({JEV_ARGS_15});
}

struct ExportCase {
  const char* name;
  const void* function;
  int parameters;
};

const ExportCase k_exports[] = {
    {"stdcall, no parameters", reinterpret_cast<const void*>(&std_0), 0},
    {"stdcall, 2 parameters", reinterpret_cast<const void*>(&std_2), 2},
    {"stdcall, 15 parameters", reinterpret_cast<const void*>(&std_15), 15},
    {"stdcall, 16 parameters", reinterpret_cast<const void*>(&std_16), 16},
    {"cdecl, no parameters", reinterpret_cast<const void*>(&cdecl_0), 0},
    {"cdecl, 2 parameters", reinterpret_cast<const void*>(&cdecl_2), 2},
    {"cdecl, 15 parameters", reinterpret_cast<const void*>(&cdecl_15), 15},
};

std::array<std::uint32_t, 15> sample_arguments(std::uint32_t seed) {
  std::array<std::uint32_t, 15> args{};
  for (std::size_t i = 0; i < args.size(); ++i) {
    args[i] = seed * 0x9E3779B1u + static_cast<std::uint32_t>(i) * 0x01000193u + 1;
  }
  return args;
}

// The answer an export with `parameters` parameters gives: parameters past the fifteenth read 0.
std::uint32_t expected_answer(const std::array<std::uint32_t, 15>& args, int parameters) {
  switch (parameters) {
    case 0:
      return mix({});
    case 2:
      return mix({args[0], args[1]});
    case 15:
      return mix({args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8],
                  args[9], args[10], args[11], args[12], args[13], args[14]});
    default:
      return mix({args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8],
                  args[9], args[10], args[11], args[12], args[13], args[14], 0});
  }
}

TEST(CallExportX86, EveryConventionKeepsStackAndRegistersAndAnswers) {
  for (const ExportCase& c : k_exports) {
    for (std::uint32_t seed : {1u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(c.name);
      const auto args = sample_arguments(seed);
      CallCheck check{};
      jev_test_checked_call(c.function, args.data(), &check);
      EXPECT_EQ(check.answer, expected_answer(args, c.parameters));
      EXPECT_EQ(check.esp_shift, 0);
      EXPECT_EQ(check.ebx, std::uint32_t{JEV_EBX});
      EXPECT_EQ(check.esi, std::uint32_t{JEV_ESI});
      EXPECT_EQ(check.edi, std::uint32_t{JEV_EDI});
      EXPECT_EQ(check.ebp, std::uint32_t{JEV_EBP});
    }
  }
}

TEST(CallExportX86, RepeatedCallsFromCompiledCodeAddUp) {
  // Many calls in a loop: a stack position that drifted by even one word per call would have
  // moved by kilobytes and broken this frame's own locals.
  const auto args = sample_arguments(7);
  std::uint32_t sum = 0;
  std::uint32_t want = 0;
  for (int i = 0; i < 1000; ++i) {
    const ExportCase& c = k_exports[static_cast<std::size_t>(i) % std::size(k_exports)];
    sum += jev_call_export_x86(c.function, args.data());
    want += expected_answer(args, c.parameters);
  }
  EXPECT_EQ(sum, want);
}

}  // namespace
