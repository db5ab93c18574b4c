// A minimal PE32+ image with one resource, built in memory, for the package builder's tests:
// DOS header, PE header, one ".rsrc" section holding type `type` (a name) / id `id` / language
// 0x409 with `data` as its bytes, placed at file offset k_pe_fixture_data_at.
#pragma once

#include <cstdint>
#include <string>

namespace jev::tools::testing {

inline constexpr std::size_t k_pe_fixture_data_at = 0x200 + 96;

inline void put_u16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void put_u32(std::string& s, std::size_t at, std::uint32_t v) {
  put_u16(s, at, v & 0xFFFF);
  put_u16(s, at + 2, v >> 16);
}

inline std::string make_pe_fixture(const std::string& type = "KEY", std::uint32_t id = 250,
                                   const std::string& data = std::string(3, '\0')) {
  std::string pe(0x400, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  put_u32(pe, 0x3C, 0x40);
  pe.replace(0x40, 4, std::string("PE\0\0", 4));
  put_u16(pe, 0x44, 0x8664);  // machine
  put_u16(pe, 0x46, 1);       // one section
  put_u16(pe, 0x54, 240);     // optional header size
  const std::size_t opt = 0x58;
  put_u16(pe, opt, 0x20B);
  put_u32(pe, opt + 108, 16);           // data directory count
  put_u32(pe, opt + 112 + 16, 0x1000);  // resources: RVA
  put_u32(pe, opt + 112 + 20, 0x100);   //            size
  const std::size_t section = opt + 240;
  pe.replace(section, 5, ".rsrc");
  put_u32(pe, section + 8, 0x100);    // virtual size
  put_u32(pe, section + 12, 0x1000);  // RVA
  put_u32(pe, section + 16, 0x200);   // raw size
  put_u32(pe, section + 20, 0x200);   // raw offset
  const std::size_t rsrc = 0x200;
  // Root: one named entry (the type), pointing at the type directory at 24.
  put_u16(pe, rsrc + 12, 1);
  put_u32(pe, rsrc + 16, 0x80000000u | 88);
  put_u32(pe, rsrc + 20, 0x80000000u | 24);
  // Type directory: one id entry, pointing at the language directory at 48.
  put_u16(pe, rsrc + 24 + 14, 1);
  put_u32(pe, rsrc + 40, id);
  put_u32(pe, rsrc + 44, 0x80000000u | 48);
  // Language directory: one id entry, pointing at the data entry at 72.
  put_u16(pe, rsrc + 48 + 14, 1);
  put_u32(pe, rsrc + 64, 0x409);
  put_u32(pe, rsrc + 68, 72);
  put_u32(pe, rsrc + 72, 0x1000 + 96);
  put_u32(pe, rsrc + 76, static_cast<std::uint32_t>(data.size()));
  // The type name at 88: length, then UTF-16 (at most 3 characters fit before the data).
  put_u16(pe, rsrc + 88, static_cast<std::uint32_t>(type.size()));
  for (std::size_t i = 0; i < type.size() && i < 3; ++i) {
    put_u16(pe, rsrc + 90 + 2 * i, static_cast<unsigned char>(type[i]));
  }
  pe.replace(k_pe_fixture_data_at, data.size(), data);
  return pe;
}

}  // namespace jev::tools::testing
