// Shell folder numbers (CSIDL values) that System::special_folder takes, with the Windows
// numbers, so that the layers above can name folders without <windows.h>.
#pragma once

namespace jev::platform {

// Compile-time integers with no logic: a caller picks one and passes it to System::special_folder,
// and inline constexpr lets many sources include them without duplicate definitions. Windows fixes
// the numbers, so the gaps between them must not be closed by renumbering.
inline constexpr int k_csidl_desktop = 0x00;
inline constexpr int k_csidl_programs = 0x02;
inline constexpr int k_csidl_personal = 0x05;  // "My Documents"
inline constexpr int k_csidl_favorites = 0x06;
inline constexpr int k_csidl_startup = 0x07;
inline constexpr int k_csidl_recent = 0x08;
inline constexpr int k_csidl_sendto = 0x09;
inline constexpr int k_csidl_startmenu = 0x0b;
// The desktop as a directory on disk; k_csidl_desktop is the virtual root of the shell namespace.
inline constexpr int k_csidl_desktopdirectory = 0x10;
inline constexpr int k_csidl_fonts = 0x14;
inline constexpr int k_csidl_templates = 0x15;
inline constexpr int k_csidl_common_startmenu = 0x16;
inline constexpr int k_csidl_common_programs = 0x17;
inline constexpr int k_csidl_common_startup = 0x18;
inline constexpr int k_csidl_common_desktopdirectory = 0x19;
inline constexpr int k_csidl_appdata = 0x1a;
// Data that stays on this machine, whereas k_csidl_appdata roams with the user's profile.
inline constexpr int k_csidl_local_appdata = 0x1c;
inline constexpr int k_csidl_common_appdata = 0x23;
inline constexpr int k_csidl_windows = 0x24;
inline constexpr int k_csidl_system = 0x25;
inline constexpr int k_csidl_program_files = 0x26;
inline constexpr int k_csidl_profile = 0x28;
inline constexpr int k_csidl_systemx86 = 0x29;
inline constexpr int k_csidl_program_filesx86 = 0x2a;
inline constexpr int k_csidl_program_files_common = 0x2b;
inline constexpr int k_csidl_common_documents = 0x2e;

}  // namespace jev::platform
