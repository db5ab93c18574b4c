// The call of a plug-in export on 32-bit x86: fifteen 32-bit arguments in the standard calling
// convention of the 32-bit Windows API, whatever the export itself declares. Written without
// <windows.h> so that the same code builds for i686 Windows and is tested as 32-bit Linux code.
#pragma once

#include <cstdint>

// Calls `function` with arguments[0..14] pushed right to left (arguments[0] is the first
// parameter, at [esp+4] on entry) and returns its eax. The export may remove any number of
// bytes on return (stdcall with 0 to 16 parameters, or none as cdecl): the caller's stack
// position is restored from the frame afterwards, and ebx, esi, edi and ebp are preserved. An
// export declared with more than 15 parameters reads 0 for parameters 16 to 20.
extern "C" std::uint32_t jev_call_export_x86(const void* function, const std::uint32_t* arguments);
