// Registry through the Windows backend: Chinese key, value name and data, both views of
// HKLM\Software, the value types, key enumeration and deletion, the redirection calls.
#include <algorithm>

#include "conformance.h"

namespace jev::conformance {
namespace {

using namespace jev::platform;

// Writes values through the backend's registry, reads them back and compares type and raw bytes.
// The data are GBK bytes including their terminating zeros, so the helpers take strings built with
// an explicit length: "64" with length 3 is two digits and a zero. One group works in HKLM to tell
// the 32-bit and 64-bit views apart; the others use HKCU in the 64-bit view. The deletion group
// builds its own subtree, so it can remove it without touching the values the earlier groups leave
// behind.
RegValue text_value(RegType type, const std::string& bytes) {
  RegValue v;
  v.type = type;
  v.data.assign(bytes.begin(), bytes.end());
  return v;
}

// A missing value equals nothing, and the same bytes under another type also count as a
// difference.
bool same(const std::optional<RegValue>& got, const RegValue& want) {
  return got && got->type == want.type && got->data == want.data;
}

// Detail text for the report, as type number, colon and data. The Checker prints it as a C string,
// so a multi-string shows up to its first zero.
std::string shown(const std::optional<RegValue>& v) {
  if (!v) return "<missing>";
  return std::to_string(static_cast<int>(v->type)) + ":" +
         std::string(v->data.begin(), v->data.end());
}

// Both views are written under the same key and name before either is read. If they shared one
// store, the second write would win and the 64-bit read would return "32".
void views(Registry& reg, Checker& c) {
  const auto hklm = RegRoot::local_machine;
  RegValue v64 = text_value(RegType::sz, std::string("64", 3));
  RegValue v32 = text_value(RegType::sz, std::string("32", 3));
  c.check(reg.write_value(hklm, k_reg_key, "view", v64, RegView::view_64), "write 64-bit view");
  c.check(reg.write_value(hklm, k_reg_key, "view", v32, RegView::view_32), "write 32-bit view");
  c.check(same(reg.read_value(hklm, k_reg_key, "view", RegView::view_64), v64), "read 64-bit view",
          shown(reg.read_value(hklm, k_reg_key, "view", RegView::view_64)));
  c.check(same(reg.read_value(hklm, k_reg_key, "view", RegView::view_32), v32), "read 32-bit view",
          shown(reg.read_value(hklm, k_reg_key, "view", RegView::view_32)));
  c.check(same(reg.read_value(hklm, k_reg_key, "view", RegView::default_view), v64),
          "default view of a 64-bit process is the 64-bit one");
  reg.set_reflection_bracket(true);
  RegValue bracketed = text_value(RegType::sz, std::string("b", 2));
  c.check(reg.write_value(hklm, k_reg_key, "bracketed", bracketed, RegView::view_64) &&
              same(reg.read_value(hklm, k_reg_key, "bracketed", RegView::view_64), bracketed),
          "write and read with the reflection bracket");
  // Turned off again so that the later groups run without the bracket.
  reg.set_reflection_bracket(false);
  void* saved = nullptr;
  c.check(!reg.disable_fs_redirection(&saved), "a 64-bit process has no redirection to disable");
}

// No step creates the key beforehand, so the first write must also make the missing levels of its
// path.
void texts_and_types(Registry& reg, Checker& c) {
  const auto hkcu = RegRoot::current_user;
  const std::string key = k_reg_key + "\\" + k_reg_chinese_key;
  const auto v64 = RegView::view_64;
  RegValue chinese = text_value(RegType::sz, k_reg_chinese_data + std::string(1, '\0'));
  c.check(reg.write_value(hkcu, key, k_reg_chinese_name, chinese, v64), "write Chinese value");
  c.check(same(reg.read_value(hkcu, key, k_reg_chinese_name, v64), chinese),
          "read Chinese value back", shown(reg.read_value(hkcu, key, k_reg_chinese_name, v64)));
  // Written without its terminating zero: read back with one.
  c.check(reg.write_value(hkcu, key, "unterminated", text_value(RegType::sz, "abc"), v64) &&
              same(reg.read_value(hkcu, key, "unterminated", v64),
                   text_value(RegType::sz, std::string("abc", 4))),
          "text without terminator");
  // Six bytes: 61 00 D6 B5 00 00, which is "a", its zero, the Chinese text, its zero and the zero
  // that ends the list. Without the explicit lengths the literals would stop at their first zero.
  RegValue multi = text_value(RegType::multi_sz,
                              std::string("a\0", 2) + k_reg_chinese_data + std::string("\0\0", 2));
  c.check(reg.write_value(hkcu, key, "multi", multi, v64) &&
              same(reg.read_value(hkcu, key, "multi", v64), multi),
          "multi-string value", shown(reg.read_value(hkcu, key, "multi", v64)));
  // 14 characters and the terminator. The text must come back with %SystemRoot% still in it, not
  // expanded.
  RegValue expand = text_value(RegType::expand_sz, std::string("%SystemRoot%\\x", 15));
  c.check(reg.write_value(hkcu, key, "expand", expand, v64) &&
              same(reg.read_value(hkcu, key, "expand", v64), expand),
          "expandable text value");
  // The data are little-endian, so 42 comes first.
  RegValue dword{RegType::dword, {42, 0, 0, 0}};
  c.check(reg.write_value(hkcu, key, "count", dword, v64) &&
              same(reg.read_value(hkcu, key, "count", v64), dword),
          "dword value");
  // An empty name addresses the unnamed default value of the key.
  RegValue def = text_value(RegType::sz, std::string("default", 8));
  c.check(reg.write_value(hkcu, key, "", def, v64) && same(reg.read_value(hkcu, key, "", v64), def),
          "default value");
  c.check(!reg.read_value(hkcu, key, "nope", v64), "missing value");
  auto subs = reg.sub_keys(hkcu, k_reg_key, v64);
  c.check(std::find(subs.begin(), subs.end(), k_reg_chinese_key) != subs.end(),
          "sub keys list the Chinese key");
}

void deletion(Registry& reg, Checker& c) {
  const auto hkcu = RegRoot::current_user;
  const auto v64 = RegView::view_64;
  const std::string temp = k_reg_key + "\\Temp";
  RegValue v = text_value(RegType::sz, std::string("x", 2));
  // Puts keys two levels below Temp, so deleting Temp has to work through the whole tree; the
  // plain Windows call refuses a key that has sub keys.
  reg.write_value(hkcu, temp + "\\Deep\\Deeper", "v", v, v64);
  reg.write_value(hkcu, temp + "\\Other", "v", v, v64);
  reg.write_value(hkcu, temp, "gone", v, v64);
  c.check(reg.delete_value(hkcu, temp, "gone", v64) && !reg.read_value(hkcu, temp, "gone", v64),
          "delete value");
  // Deleting what is already gone must report failure, for values here and for keys below.
  c.check(!reg.delete_value(hkcu, temp, "gone", v64), "delete missing value fails");
  c.check(reg.delete_key(hkcu, temp, v64) && !reg.key_exists(hkcu, temp, v64),
          "delete key with sub keys");
  c.check(!reg.delete_key(hkcu, temp, v64), "delete missing key fails");
  c.check(reg.key_exists(hkcu, k_reg_key, v64), "parent key stays");
}

}  // namespace

void registry_checks(Platform& p, Checker& c) {
  views(p.registry, c);
  texts_and_types(p.registry, c);
  deletion(p.registry, c);
}

}  // namespace jev::conformance
