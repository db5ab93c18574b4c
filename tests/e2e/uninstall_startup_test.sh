#!/usr/bin/env bash
# The uninstaller's start-up and sequence under Wine, from an uninst.dat built here (the win64
# setup.exe image with the settings, stored files, skin and "jev-2" tag sections) and a running
# copy in the work directory, started with the launcher's arguments: a background run (switch
# after "卸载") runs the configured uninstall command with %InstallPath% and ** quotes, removes
# its configuration directory and ends with 0, in both locales; with uninst.dat gone it ends
# silently with 7; the wizard, driven by mouse clicks, ends with 3 when closed before the
# start, and with 0 when closed after its uninstall button ran the sequence.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"

wine_require xvfb
command -v xdotool >/dev/null || wine_fail "xdotool missing (install xdotool)"
command -v python3 >/dev/null || wine_fail "python3 missing"
setup=$JEV_WIN64_BUILD/src/app/setup.exe
[ -f "$setup" ] || wine_fail "setup.exe not built: $setup"
shots=$JEV_ROOT/build/e2e-shots/uninstall-startup
mkdir -p "$shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-uninstall-startup.XXXXXX")
wine_remove_at_exit "$work"

# uninst.dat as the installer lays it out: 0x7B, the image, then the sections and the tag.
python3 - "$setup" "$work/uninst.dat" <<'EOF'
import sys
setup, out = sys.argv[1], sys.argv[2]
g = lambda s: s.encode('gbk')
def frame(start, end, content): return b'\x00' + start + b'\x01' + content + end + b'\x01'
def record(key, value): return key + b'\x01' + (value or b'\x01\x02\x03') + key + b'end'
ini = ('[软件卸载配置]\r\n软件名称=卸载测试\r\n软件版本=1.0\r\n主程序名=app.exe\r\n'
       '卸载路径=C:\\App\r\n快捷方式个数=0\r\n卸载模式=\r\n注册表视图=64\r\n'
       '[安装包命令行]\r\njp=/J\r\nhideend=/H\r\nhp=/S\r\n'
       '[卸载时运行命令]\r\n欲运行的次数=2\r\n'
       '是否外部运行1=真\r\n参数运行文件名1=cmd /c echo ran>**%InstallPath%\\ran.txt**\r\n'
       '是否隐藏窗口1=真\r\n是否等待返回1=真\r\n'
       '是否外部运行2=假\r\n参数运行文件名2=missing.exe /x\r\n是否隐藏窗口2=真\r\n是否等待返回2=假\r\n')
settings = g(ini) + record(g('卸载路径'), b'C:\\App\\a.txt') + record(g('卸载注册表'), b'')
stored = g('#！★！#') * 4
data = (b'{' + open(setup, 'rb').read() + frame(b'uninst_datA', b'uninst_datB', stored)
        + frame(b'uninst_iniA', b'uninst_iniB', settings) + frame(b'skinA', b'skinB', b'')
        + frame(g('JEV-mark=配置包A'), g('JEV-mark=配置包B'), b'jev-2'))
open(out, 'wb').write(data)
EOF

W='C:\users\root\Temp\Uninstall\w'
# A fresh install directory and running copy (the launcher's part).
prepare() {
  local c
  c=$(wine_path 'C:\')
  rm -rf "$c/App"
  mkdir -p "$c/App" "$c/users/root/Temp/Uninstall/w"
  echo a >"$c/App/a.txt"
  cp "$work/uninst.dat" "$c/App/uninst.dat"
  tail -c +2 "$work/uninst.dat" >"$c/users/root/Temp/Uninstall/w/uninst.exe"
}
copy_path() { echo "$(wine_path 'C:\')/users/root/Temp/Uninstall/w/uninst.exe"; }

for locale in C zh_CN.UTF-8; do
  tag=${locale%%.*}
  wine_new_prefix "uninstall-startup-$tag"
  prepare
  wine_run -l "$locale" -t 120 "$(copy_path)" 'C:\App' "$W" 卸载 /S
  [ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "[$locale] background uninstall exit code $WINE_EXIT, expected 0"; }
  ran=$(wine_path 'C:\App')/ran.txt
  [ -f "$ran" ] && [ "$(tr -d '\r ' <"$ran")" = ran ] ||
    wine_fail "[$locale] the uninstall command did not run with the install path"
  [ ! -e "$(wine_path 'C:\users\root\Temp')/卸载测试" ] ||
    wine_fail "[$locale] configuration directory left in the temporary folder"
  echo "ok: [$locale] background uninstall ran its command and ended with 0"

  prepare
  rm "$(wine_path 'C:\App')/uninst.dat"
  wine_run -l "$locale" -t 60 "$(copy_path)" 'C:\App' "$W" 卸载 -hp
  [ "$WINE_EXIT" = 7 ] || { cat "$WINE_ERR" >&2; wine_fail "[$locale] missing uninst.dat: exit code $WINE_EXIT, expected 7"; }
  [ -f "$(wine_path 'C:\App')/a.txt" ] || wine_fail "[$locale] removed a file without its data"
  echo "ok: [$locale] missing uninst.dat ends silently with 7"
done

# The wizard: window at (50, 50); the page container's controls are placed from (-5, 282).
click() {
  DISPLAY=$WINE_DISPLAY xdotool mousemove "$1" "$2" click 1
  sleep 1.5
}
start_wizard() {
  rm -f "$work/exit"
  (
    wine_run -x -l zh_CN.UTF-8 -t 120 "$(copy_path)" 'C:\App' "$W" 卸载
    echo "$WINE_EXIT" >"$work/exit"
  ) &
  wizard_job=$!
  wine_wait_window '1\.0' || true
}
# Waits for the wizard's end; its exit code goes to `code`.
wait_wizard() {
  wait "$wizard_job" || true
  [ -f "$work/exit" ] || wine_fail "no exit code recorded"
  code=$(cat "$work/exit")
}
close_button() { click $((50 + 564 + 12)) $((50 + 9)); }

wine_new_prefix uninstall-startup-wizard
_wine_start_xvfb
prepare
start_wizard
wine_screenshot "$shots/1-start.png"
close_button
wait_wizard
[ "$code" = 3 ] || wine_fail "wizard closed before the start: exit code $code, expected 3"
[ ! -e "$(wine_path 'C:\App')/ran.txt" ] || wine_fail "closing before the start ran the commands"
echo "ok: the wizard closed before the start ends with 3"

prepare
start_wizard
click $((50 - 5 + 191 + 110)) $((50 + 282 + 32 + 33))  # 立即卸载
for i in $(seq 1 40); do
  [ -f "$(wine_path 'C:\App')/ran.txt" ] && break
  sleep 0.5
done
sleep 2
wine_screenshot "$shots/2-uninstalled.png"
close_button
wait_wizard
[ -f "$(wine_path 'C:\App')/ran.txt" ] || wine_fail "the uninstall button did not run the sequence"
[ "$code" = 0 ] || wine_fail "wizard closed after the uninstall: exit code $code, expected 0"
echo "ok: the uninstall button runs the sequence; closing afterwards ends with 0"
