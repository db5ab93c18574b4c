#!/usr/bin/env bash
# The demo: packs examples/demo (a small application with Chinese file names, a licence text,
# a skin and finish options) into an installer with tools/pack, installs it silently (-hp)
# under Wine into a fresh prefix, and prints what was installed where.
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
trap 'rm -rf "$work"' EXIT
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
PY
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
