#!/usr/bin/env bash
# A real plug-in DLL (tests/e2e/programs/test_plugin) packed into a package with `pack plugins`
# and run by the wizard under Wine, driven by mouse clicks: `setupx info` lists it; its
# load-time call gets an integer, a text and bytes and finds the published callback; it refuses
# message 1002, so the custom-install button keeps page 1; moving the window sends 1004; its
# callback message 1021 keeps readme.txt out of the install; the pages shown by the install
# send 1001; the finish button ends the program with exit code 0.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require xvfb
kit_require
command -v xdotool >/dev/null || wine_fail "xdotool missing (install xdotool)"
plugin=$JEV_WIN64_BUILD/tests/e2e/programs/test_plugin/test_plugin.dll
[ -f "$plugin" ] || wine_fail "test plug-in not built: $plugin"
setupx=$JEV_HOST_BUILD/tools/setupx/setupx
[ -x "$setupx" ] || wine_fail "setupx not built: $setupx"
shots=$JEV_ROOT/build/e2e-shots/plugin
mkdir -p "$shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-plugin.XXXXXX")
wine_remove_at_exit "$work"

kit_payload "$work/payload"
kit_config "$work/config" '木鱼软件名称=插件测试' '软件版本=2.0' '安装位置=C:\JevPlugin' \
  '安装后是否显示完成界面=真' '同意条款k=真' '[界面_可视]选择组件可视=真'
"$KIT_PACK" plugins -o "$work/config" --dll "$plugin" --export plugin_init --mode 0 \
  --int 1002 --text 'C:\plugin.log' --bytes 0a0b0c0d --text readme.txt ||
  wine_fail "pack plugins failed"
kit_pack "$work/payload" "$work/config" "$work/setup.exe"
info=$("$setupx" info "$work/setup.exe") || wine_fail "setupx info failed: $info"
grep -q '^plug-ins  *1 (packed store)' <<<"$info" || wine_fail "setupx info lists no plug-in: $info"
grep -q '1: export plugin_init, install' <<<"$info" || wine_fail "setupx info: $info"
echo "ok: setupx info lists the plug-in"

expected=$work/expected
cp -r "$work/payload" "$expected"
rm "$expected/readme.txt"

click() {
  DISPLAY=$WINE_DISPLAY xdotool mousemove "$1" "$2" click 1
  sleep 1.5
}
page_x() { echo $((50 - 5 + $1)); }
page_y() { echo $((50 + 282 + $1)); }

wine_new_prefix plugin
_wine_start_xvfb
mkdir -p "$(wine_path 'C:\')/pkg"
cp "$work/setup.exe" "$(wine_path 'C:\')/pkg/"
target=$(wine_path 'C:\')/JevPlugin
log=$(wine_path 'C:\')/plugin.log
# The plug-in's log without its CR LF line ends.
plugin_log() { tr -d '\r' <"$log"; }

(
  wine_run -x -l zh_CN.UTF-8 -t 120 "$(wine_path 'C:\')/pkg/setup.exe"
  echo "$WINE_EXIT" >"$work/exit"
) &
setup_job=$!
window=
for i in $(seq 1 60); do
  window=$(DISPLAY=$WINE_DISPLAY xdotool search --name '2\.0' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || wine_fail "the wizard window did not appear"
sleep 2
[ -f "$log" ] || wine_fail "the plug-in wrote no log (not loaded?)"
grep -qx 'init 1002 C:\\plugin.log 0a0b0c0d readme.txt callback=found' <<<"$(plugin_log)" ||
  wine_fail "load-time call: $(plugin_log)"
echo "ok: load-time call with an integer, a text and bytes; the callback was found"

click "$(page_x $((479 + 50)))" "$(page_y $((122 + 15)))"  # custom install: refused
wine_screenshot "$shots/1-refused.png"
grep -qx 'msg 1002 0 1' <<<"$(plugin_log)" || wine_fail "no message 1002: $(plugin_log)"
grep -q '^msg 1001' <<<"$(plugin_log)" && wine_fail "page switched although the plug-in refused: $(plugin_log)"
echo "ok: 1002 refused, page 1 kept"

DISPLAY=$WINE_DISPLAY xdotool windowmove "$window" 80 70
sleep 1.5
grep -q '^msg 1004 ' <<<"$(plugin_log)" || wine_fail "no message 1004 after a move: $(plugin_log)"
echo "ok: 1004 after a move"
DISPLAY=$WINE_DISPLAY xdotool windowmove "$window" 50 50
sleep 1.5

click "$(page_x $((191 + 110)))" "$(page_y $((32 + 33)))"  # install on page 1
for i in $(seq 1 60); do
  diff -r "$expected" "$target" >/dev/null 2>&1 && break
  sleep 0.5
done
sleep 1
wine_screenshot "$shots/2-finish.png"
diff -r "$expected" "$target" >&2 || wine_fail "the install differs from the payload without readme.txt"
echo "ok: 1021 from the load-time call kept readme.txt out of the install"
[ "$(grep -c '^msg 1001 0 0$' <<<"$(plugin_log)")" -ge 2 ] || wine_fail "pages 3 and 4 not announced: $(plugin_log)"
echo "ok: 1001 after the install's page switches"

click "$(page_x $((219 + 86)))" "$(page_y $((90 + 28)))"  # finish
wait "$setup_job" || true
[ -f "$work/exit" ] || wine_fail "no exit code recorded"
[ "$(cat "$work/exit")" = 0 ] || wine_fail "setup ended with exit code $(cat "$work/exit")"
echo "ok: finish, exit 0"
