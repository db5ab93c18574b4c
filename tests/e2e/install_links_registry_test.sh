#!/usr/bin/env bash
# What a background install leaves besides the files, under Wine, once per locale: the
# configured shortcuts (read back through the shell-link interface by link_reader.exe: target,
# arguments, working directory, icon, description; the stored show command), the entry in the list of
# installed programs and the package's registry items (types and data read from the prefix's
# registry), with bad items skipped and the install still succeeding.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
reader=$(wine_program link_reader)
command -v python3 >/dev/null || wine_fail "python3 not found"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-links-registry.XXXXXX")
wine_remove_at_exit "$work"
started=$(date +%s)

kit_payload "$work/payload"
kit_config "$work/config" '木鱼软件名称=演示程序' '软件版本=2.5' '公司名称=示例工作室' \
  '包内的程序名=程序\主程序.exe' '安装位置=C:\JevE2E\演示 程序' '同意条款k=真' \
  '是否生成卸载程序=1' '基本组件勾选=真，真，假' '[安装包命令行]hp=-hp' \
  '[新建快捷方式参数]欲运行的次数=3' \
  '[新建快捷方式参数]参数快捷方式名1=演示程序' \
  '[新建快捷方式参数]参数文件名1=程序\主程序.exe' \
  '[新建快捷方式参数]参数命令行1=-x "a b"' \
  '[新建快捷方式参数]参数生成位置1=%Desktop%，%MenuDir%\演示程序,,C:\JevE2E\链接%AC%二,' \
  '[新建快捷方式参数]快捷方式图标1=程序\资料\数据.txt' \
  '[新建快捷方式参数]快捷方式描述1=演示 描述' \
  '[新建快捷方式参数]参数快捷方式名2=卸载演示程序.LNK' \
  '[新建快捷方式参数]参数文件名2=%Uninst.exe%' \
  '[新建快捷方式参数]参数生成位置2=%MenuDir%\演示程序' \
  '[新建快捷方式参数]参数是否卸载1=真' '[新建快捷方式参数]参数是否卸载2=真' \
  '[新建快捷方式参数]参数快捷方式名3=快速' \
  '[新建快捷方式参数]参数文件名3=readme.txt' \
  '[新建快捷方式参数]参数生成位置3=%QuickLaunch%'

# variable.ini names the variables that data.ini and JEVREG.db use (only named ones expand).
for name in Desktop MenuDir QuickLaunch InstallPath AC; do printf '[%%%s%%]\r\n数据=\r\n' "$name"; done |
  iconv -f UTF-8 -t GBK >"$work/config/variable.ini"

# JEVREG.db: the registry items as keyed records.
kit_jevreg "$work/config" <<'PY'
reg_file = gbk('REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\JevE2E\\Imported]\r\n'
               '"Dir"="QFT(%InstallPath%)\\\\程序"\r\n"Flag"=dword:00000007\r\n')
items = [
    ('HKEY_CURRENT_USER\\Software\\JevE2E\\演示', 'REG_SZ', gbk('%InstallPath%\\程序\\主程序.exe'), '真', '路径', ''),
    ('HKEY_CURRENT_USER\\Software\\JevE2E', 'REG_DWORD', b'123', '真', 'Count', ''),
    ('HKEY_CURRENT_USER\\Software\\JevE2E\\', 'REG_BINARY', b'\x01\x00\xff', '', 'Blob', ''),
    ('HKEY_CURRENT_USER\\Software\\JevE2E', 'REG_SZ', gbk('默认值'), '', '', ''),
    ('HKEY_CURRENT_USER\\Software\\JevE2E', 'REG_SZ', b'', '', 'Empty', ''),
    ('HKEY_CURRENT_USER\\Software\\JevE2E', 'REG_DWORD', b'lots', '', 'NotANumber', ''),
    ('HKEY_LOCAL_MACHINE\\SOFTWARE\\JevE2E', 'REG_SZ', b'wide', '', 'Wide', '64'),
    ('', 'file', reg_file, '真', '', ''),
    ('', 'file', b'this is not a registry file', '', '', ''),
    ('HKCU\\Software\\JevE2E', 'REG_SZ', b'x', '真', 'Rootless', ''),
    ('HKEY_CURRENT_USER\\Software\\JevE2E', 'REG_QWORD', b'1', '真', 'Typeless', ''),
]
PY
kit_pack "$work/payload" "$work/config" "$work/setup.exe"
expected_kib=$(find "$work/payload" -type f -printf '%s\n' | awk '{ s += $1 } END { print int((s + 1023) / 1024) }')

# link_field BLOCK FIELD: the value of FIELD in one link's block of link_reader's output.
link_field() { printf '%s\n' "$1" | sed -n "s/^$2=//p" | head -1 | tr -d '\r'; }

# check_link LOCALE N LINK TARGET ARGUMENTS WORKDIR ICON DESCRIPTION: the link's file exists,
# block N of the last link_reader run shows these properties, and its stored show command is 0.
check_link() {
  local locale=$1 n=$2 link=$3 block field value
  shift 3
  [ -f "$link" ] || wine_fail "[$locale] link missing: $link"
  block=$(tr -d '\r' <"$WINE_OUT" | awk -v RS= -v n="$n" 'NR == n')
  for field in target arguments workdir icon description; do
    value=$(link_field "$block" "$field")
    [ "$value" = "$1" ] || wine_fail "[$locale] $link: $field '$value', expected '$1'"
    shift
  done
  # The show command as stored (header offset 0x3C): the window style 0 of the configuration.
  # Readers take every value but 3 and 7 as "normal", Wine's loader included.
  [ "$(od -An -tu4 -j60 -N4 "$link" | tr -d ' ')" = 0 ] ||
    wine_fail "[$locale] $link: stored show command is not 0"
}

check_value() {
  local locale=$1 key=$2 name=$3 expected=$4 got
  got=$(wine_reg_get "$key" "$name") || wine_fail "[$locale] registry value missing: $key \\ $name"
  [ "$got" = "$expected" ] || wine_fail "[$locale] $key \\ $name is '$got', expected '$expected'"
}

for locale in C zh_CN.UTF-8; do
  wine_new_prefix "links-${locale%%.*}"
  mkdir -p "$(wine_path 'C:\')/pkg"
  cp "$work/setup.exe" "$(wine_path 'C:\')/pkg/setup.exe"
  wine_run -l "$locale" -t 180 "$(wine_path 'C:\')/pkg/setup.exe" -hp
  [ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "[$locale] background install exit code $WINE_EXIT, expected 0"; }

  install='C:\JevE2E\演示 程序'
  users=$(wine_path 'C:\users')
  desktop=$(find "$users" -mindepth 2 -maxdepth 2 -name Desktop -path "*/users/*/Desktop" ! -path '*/Public/*' | head -1)
  programs=$(find "$users" -path '*/Start Menu/Programs' -type d ! -path '*/Public/*' | head -1)
  [ -n "$desktop" ] && [ -n "$programs" ] || wine_fail "[$locale] no desktop or programs folder in the prefix"

  # Record 1: desktop, program group and a folder whose name holds a full-width comma; the empty
  # and the trailing items make no link. Record 2: the uninstaller's link, written before the
  # uninstaller exists.
  links=("$desktop/演示程序.lnk" "$programs/演示程序/演示程序.lnk"
    "$(wine_path 'C:\JevE2E')/链接，二/演示程序.lnk" "$programs/演示程序/卸载演示程序.LNK")
  for link in "${links[@]}"; do [ -f "$link" ] || wine_fail "[$locale] link missing: $link"; done
  windows_links=()
  for link in "${links[@]}"; do windows_links+=("$(wine_windows_path "$link")"); done
  wine_run -l "$locale" "$reader" "${windows_links[@]}"
  [ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "[$locale] link_reader failed"; }
  for n in 1 2 3; do
    check_link "$locale" "$n" "${links[n - 1]}" "$install\\程序\\主程序.exe" '-x "a b"' \
      "$install\\程序\\" "$install\\程序\\资料\\数据.txt,0" '演示 描述'
  done
  check_link "$locale" 4 "${links[3]}" "$install\\uninst.exe" '' "$install\\" ',0' ''
  # Record 3: the quick-launch box is not ticked.
  found=$(find "$users" -name '快速.lnk')
  [ -z "$found" ] || wine_fail "[$locale] quick-launch link made although its box is off: $found"
  echo "ok: [$locale] 4 links with target, arguments, working directory, icon, description"

  uninst='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\演示程序'
  check_value "$locale" "$uninst" DisplayIcon "$install\\程序\\主程序.exe"
  check_value "$locale" "$uninst" DisplayName '演示程序 2.5'
  check_value "$locale" "$uninst" DisplayVersion '2.5'
  check_value "$locale" "$uninst" UninstallString "\"$install\\uninst.exe\""
  check_value "$locale" "$uninst" QuietUninstallString "\"$install\\uninst.exe\" -hp"
  check_value "$locale" "$uninst" InstallLocation "$install"
  check_value "$locale" "$uninst" Publisher '示例工作室'
  check_value "$locale" "$uninst" InstallDate "$(date +%Y%m%d)"
  check_value "$locale" "$uninst" EstimatedSize "$expected_kib"
  check_value "$locale" "$uninst" NoModify 1
  check_value "$locale" "$uninst" NoRepair 1

  check_value "$locale" 'HKCU\Software\JevE2E\演示' '路径' "$install\\程序\\主程序.exe"
  check_value "$locale" 'HKCU\Software\JevE2E' Count 123
  check_value "$locale" 'HKCU\Software\JevE2E' Blob 'hex:01,00,ff,00'
  check_value "$locale" 'HKCU\Software\JevE2E' '' '默认值'
  check_value "$locale" 'HKCU\Software\JevE2E' Empty ''
  check_value "$locale" 'HKCU\Software\JevE2E' NotANumber 0
  check_value "$locale" 'HKLM\Software\JevE2E' Wide wide
  check_value "$locale" 'HKCU\Software\JevE2E\Imported' Flag 7
  # regedit reads a REGEDIT4 file in the ANSI code page: the Chinese path only survives there.
  if [ "$locale" != C ]; then
    check_value "$locale" 'HKCU\Software\JevE2E\Imported' Dir "$install\\程序"
  fi
  for name in Rootless Typeless; do
    if wine_reg_get 'HKCU\Software\JevE2E' "$name" >/dev/null; then
      wine_fail "[$locale] skipped item $name was written"
    fi
  done
  leftover=$(find "$users" -iname 'JEV.reg')
  [ -z "$leftover" ] || wine_fail "[$locale] temporary .reg file left behind: $leftover"
  echo "ok: [$locale] uninstall entry and registry items with their types and data"

  # The uninstaller: uninst.dat is 0x7B, the package's image up to its tag, the three sections
  # and the tag "jev-2"; its settings record every link that was made (under the name it was
  # made with) and the flagged registry items. Prints the recorded link files.
  recorded=$(python3 - "$work/setup.exe" "$(wine_path "$install")" <<'PY'
import sys
def gbk(text): return text.encode('gbk')
def record(buffer, key):
    start = buffer.find(gbk(key) + b'\x01')
    if start < 0: sys.exit('no record ' + key)
    start += len(gbk(key)) + 1
    return buffer[start:buffer.find(gbk(key) + b'end', start)]
package = open(sys.argv[1], 'rb').read()
dat = open(sys.argv[2] + '/uninst.dat', 'rb').read()
tag_a, tag_b = gbk('JEV-mark=配置包A'), gbk('JEV-mark=配置包B')
image = package[:package.find(tag_a + b'\x01') - 1]
if dat[:1] != b'{' or dat[1:1 + len(image)] != image: sys.exit('uninst.dat: not 0x7B and the image')
rest = dat[1 + len(image):]
if not rest.startswith(b'\x00uninst_datA\x01'): sys.exit('uninst.dat: no uninst_dat section')
if not rest.endswith(b'\x00' + tag_a + b'\x01jev-2' + tag_b + b'\x01'): sys.exit('uninst.dat: no tag')
ini = rest[rest.find(b'uninst_iniA\x01') + 12:rest.find(b'uninst_iniB\x01')]
paths = record(ini, '卸载路径').decode('gbk').split('\r\n')
if [p.rsplit('\\', 1)[1] for p in paths[-3:]] != ['uninst.ini', 'uninst.exe', 'uninst.dat']:
    sys.exit('uninst.dat: path list ends with %r' % paths[-3:])
registry = record(ini, '卸载注册表').decode('gbk')
expected = 'HKEY_CURRENT_USER\\Software\\JevE2E\\演示\\路径\r\nHKEY_CURRENT_USER\\Software\\JevE2E\\Count\r\n'
if registry != expected: sys.exit('uninst.dat: registry lines %r' % registry)
if record(ini, '卸载注册表视图') != b'\r\n\r\n': sys.exit('uninst.dat: registry views')
for n in (1, 2):
    key = gbk('快捷方式%d=' % n)
    value = ini[ini.find(key) + len(key):].split(b'\r\n', 1)[0].decode('gbk')
    if not value.endswith(','): sys.exit('uninst.dat: link files %r' % value)
    print('\n'.join(value[:-1].split(',')))
PY
) || wine_fail "[$locale] uninstaller data do not check out"
  [ "$(printf '%s\n' "$recorded" | wc -l)" = 4 ] || wine_fail "[$locale] recorded links: $recorded"
  while IFS= read -r file; do
    [ -f "$(wine_path "$file")" ] || wine_fail "[$locale] recorded link not made: $file"
  done <<<"$recorded"
  [ -f "$(wine_path "$install")/uninst.exe" ] || wine_fail "[$locale] uninst.exe missing"
  echo "ok: [$locale] uninst.dat: image, sections, tag; the 4 recorded links exist"
done
echo "install_links_registry_test: $(($(date +%s) - started)) s"
