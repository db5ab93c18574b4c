#!/usr/bin/env bash
# The demo: packs examples/demo (a small application with Chinese file names, a licence text,
# a skin and finish options) into an installer with tools/pack, installs it silently (-hp)
# under Wine into a fresh prefix, and prints what was installed where: the files, the
# shortcuts and the registry values.
# Run through `./run demo` (which builds first), or directly after a build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export JEV_ROOT=$top
source "$top/tests/e2e/lib/wine.sh"
source "$top/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
demo=$top/examples/demo
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-demo.XXXXXX")
wine_remove_at_exit "$work"
mkdir -p "$work/config"

# data.ini in GBK with CRLF line ends, followed by the licence as the keyed record 自述文本_开始.
# The skin xgn.skn: one keyed record per element state (generated PNG images) plus the text
# layout of the information label.
python3 - "$demo" "$work/config" <<'PY'
import subprocess, sys
demo, out = sys.argv[1], sys.argv[2]
def gbk(text): return text.encode('gbk')
def record(key, value):
    k = gbk(key)
    return k + b'\x01' + (value or b'\x01\x02\x03') + k + b'end'
ini = open(demo + '/config/data.ini', encoding='utf-8').read().replace('\n', '\r\n')
licence = open(demo + '/licence.txt', encoding='utf-8').read().replace('\n', '\r\n')
open(out + '/data.ini', 'wb').write(gbk(ini) + record('自述文本_开始', gbk(licence)))
skin = b''
for line in open(demo + '/skin.txt', encoding='utf-8'):
    if not line.strip() or line.startswith('#'):
        continue
    name, state, colour, size = line.split()
    png = subprocess.run(['convert', '-size', size, 'xc:' + colour, 'png:-'],
                         check=True, capture_output=True).stdout
    skin += record(name + state, png)
layout = '117$,195$,√ %ProductName% %Version% 已经装好了，祝使用愉快￥,￥,$,12$,发光$,0$,16777215'
skin += record('文本_I1', gbk(layout))
open(out + '/xgn.skn', 'wb').write(skin)
# variable.ini: the variables that data.ini and the registry items use.
names = ['Desktop', 'MenuDir', 'InstallPath', 'AC']
open(out + '/variable.ini', 'wb').write(b''.join(gbk('[%%%s%%]\r\n数据=\r\n' % n) for n in names))
# The registry items as keyed records (packed into JEVREG.db by the package builder below).
items = []
for line in open(demo + '/registry.txt', encoding='utf-8'):
    if line.strip() and not line.startswith('#'):
        items.append([field.strip() for field in line.rstrip('\n').split('|')])
reg = record('num', str(len(items)).encode())
for i, (path, kind, data, off, name, view) in enumerate(items, 1):
    value = bytes.fromhex(data) if kind == 'REG_BINARY' else gbk(data)
    for key, field in (('REGpath', gbk(path)), ('REGtype', gbk(kind)), ('REGdata', value),
                       ('REGoff', gbk(off)), ('REGname', gbk(name)), ('REGws', gbk(view))):
        reg += record(key + str(i), field)
open(out + '/../jevreg.plain', 'wb').write(reg)
PY
"$KIT_PACK" store jevreg "$work/jevreg.plain" "$work/config/JEVREG.db" || wine_fail "pack store jevreg failed"
kit_pack "$demo/payload" "$work/config" "$work/setup.exe"
echo "package: $(stat -c %s "$work/setup.exe") bytes (installer image + tag + payload + configuration)"

wine_new_prefix demo
mkdir -p "$(wine_path 'C:\')/demo"
cp "$work/setup.exe" "$(wine_path 'C:\')/demo/setup.exe"
echo "installing silently under Wine: C:\\demo\\setup.exe -hp"
wine_run -l zh_CN.UTF-8 -t 180 "$(wine_path 'C:\')/demo/setup.exe" -hp
echo "exit code: $WINE_EXIT (0 = installed)"
[ "$WINE_EXIT" = 0 ] || wine_fail "the demo install failed"

target='C:\Program Files\演示程序'
root=$(wine_path "$target")
echo "installed into $target:"
(cd "$root" && find . -type f | sort | while read -r f; do
  printf '  %-40s %8d bytes\n' "$target${f#.}" "$(stat -c %s "$f")"
done) | sed 's|/|\\|g'
diff -r "$demo/payload" "$root" >/dev/null && echo "every file is byte-identical to examples/demo/payload"

# The shortcuts, read back through the shell-link interface.
users=$(wine_path 'C:\users')
mapfile -t links < <(find "$users" -name '*.lnk' ! -path '*/Public/*' | sort)
echo "shortcuts (${#links[@]}):"
if [ "${#links[@]}" -gt 0 ]; then
  reader=$(wine_program link_reader)
  windows_links=()
  for link in "${links[@]}"; do windows_links+=("$(wine_windows_path "$link")"); done
  wine_run -l zh_CN.UTF-8 "$reader" "${windows_links[@]}"
  i=0
  while IFS= read -r line; do
    line=${line%$'\r'}
    case $line in
      path=*) echo "  ${links[i]#"$users"/}" | sed 's|/|\\|g'; i=$((i + 1)) ;;
      '' | show=*) ;;
      *) echo "      $line" ;;
    esac
  done <"$WINE_OUT"
fi

# The entry in the list of installed programs and the demo's own registry items.
uninst='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\演示程序'
echo "registry: $uninst"
for name in DisplayName DisplayVersion DisplayIcon Publisher InstallLocation UninstallString \
  QuietUninstallString InstallDate EstimatedSize NoModify NoRepair; do
  printf '  %-22s %s\n' "$name" "$(wine_reg_get "$uninst" "$name" || echo '(missing)')"
done
items='HKCU\Software\示例软件工作室\演示程序'
echo "registry: $items"
for name in '' 安装目录 启动次数 标记; do
  printf '  %-22s %s\n' "${name:-(default)}" "$(wine_reg_get "$items" "$name" || echo '(missing)')"
done
