#!/usr/bin/env bash
# The test plug-in (tests/e2e/programs/test_plugin) in the install modes without the wizard and
# in a crash, under Wine:
# - a background install (-hp), once per locale (ANSI code page 1252 and 936): the plug-in gets
#   its load-time call before the program ends, finds the callback window through
#   GetWindowTextA (GBK bytes) and GetWindowTextW (UTF-16) alike, and its 1021 callback is
#   answered; exit code 0, nothing of this run left in the temporary folder;
# - a direct install (-jp) on a screen: the plug-in loads after the install, with the finish
#   page up, and the finish button ends the program with 0;
# - a plug-in whose load-time call crashes, on a screen (where the system would put up its
#   crash dialog): the program ends at once with the exception's code, and the decrypted
#   configuration and the payload copy of this run are gone from the temporary folder.
# Only the plug-in folder jev_dll, which every run with a plug-in keeps, may be new there. Every
# run has a screen: without one Wine makes no windows, and a plug-in finds no callback window.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require xvfb
kit_require
command -v xdotool >/dev/null || wine_fail "xdotool missing (install xdotool)"
plugin=$JEV_WIN64_BUILD/tests/e2e/programs/test_plugin/test_plugin.dll
[ -f "$plugin" ] || wine_fail "test plug-in not built: $plugin"
shots=$JEV_ROOT/build/e2e-shots/plugin_modes
mkdir -p "$shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-plugin-modes.XXXXXX")
wine_remove_at_exit "$work"

kit_payload "$work/payload"
# make_package NAME CRASH [KEY=VALUE...]: $work/NAME.exe with the plug-in (its crash argument
# CRASH) and the usual settings plus the given ones.
make_package() {
  local name=$1 crash=$2
  shift 2
  kit_config "$work/$name" '木鱼软件名称=插件测试' '软件版本=2.0' '安装位置=C:\JevPlugin' \
    '安装后是否显示完成界面=真' '同意条款k=真' "$@"
  "$KIT_PACK" plugins -o "$work/$name" --dll "$plugin" --export plugin_init --mode 0 \
    --int 0 --text 'C:\plugin.log' --bytes 0a0b0c0d --text readme.txt --int "$crash" ||
    wine_fail "pack plugins failed"
  kit_pack "$work/payload" "$work/$name" "$work/$name.exe"
}
make_package quiet 0
# The payload copied out to the temporary folder: a crash at load time finds it there.
make_package crash 1 '安装包封装模式=7z-0'

# new_run NAME PACKAGE: a fresh prefix with PACKAGE as C:\pkg\setup.exe; sets `before`.
new_run() {
  wine_new_prefix "$1"
  mkdir -p "$(wine_path 'C:\')/pkg"
  cp "$work/$2.exe" "$(wine_path 'C:\')/pkg/setup.exe"
  before=$(kit_temp_entries)
}
plugin_log() { { tr -d '\r' <"$(wine_path 'C:\')/plugin.log"; } 2>/dev/null || true; }
# check_temp WHAT: the temporary folder as before the run, but for the plug-in folder.
check_temp() {
  local after
  after=$(kit_temp_entries | grep -vx jev_dll || true)
  [ "$before" = "$after" ] ||
    wine_fail "$1: left in the temporary folder: $(comm -13 <(echo "$before") <(echo "$after"))"
}
check_load_call() {
  grep -qx 'init 0 C:\\plugin.log 0a0b0c0d readme.txt callback=found' <<<"$(plugin_log)" ||
    wine_fail "$1: no load-time call that found the callback: $(plugin_log)"
}

# ---- background install, ANSI code page 1252 (C) and 936 (zh_CN): one callback window is
# readable through each text call on 1252, both windows through both calls on 936.
for locale in C zh_CN.UTF-8; do
  case $locale in
    C) lookup='lookup ansi=1 unicode=1 same' ;;
    *) lookup='lookup ansi=2 unicode=2 same' ;;
  esac
  new_run "hp-${locale%%.*}" quiet
  wine_run -x -l "$locale" -t 180 "$(wine_path 'C:\')/pkg/setup.exe" -hp
  [ "$WINE_EXIT" = 0 ] || wine_fail "[-hp $locale] exit code $WINE_EXIT; plug-in log: $(plugin_log)"
  check_load_call "[-hp $locale]"
  grep -qx "$lookup" <<<"$(plugin_log)" ||
    wine_fail "[-hp $locale] callback lookup, expected '$lookup': $(plugin_log)"
  diff -r "$work/payload" "$(wine_path 'C:\JevPlugin')" >&2 ||
    wine_fail "[-hp $locale] the install differs from the payload"
  check_temp "[-hp $locale]"
  echo "ok: [-hp $locale] load-time call before the end, $lookup, install complete, temporary folder as before"
done

# ---- direct install on a screen: the plug-in loads once the finish page is up.
new_run jp quiet
(
  wine_run -x -l zh_CN.UTF-8 -t 120 "$(wine_path 'C:\')/pkg/setup.exe" -jp
  echo "$WINE_EXIT" >"$work/jp-exit"
) &
jp_job=$!
for i in $(seq 1 120); do
  grep -q '^lookup ' <<<"$(plugin_log)" && break
  sleep 0.5
done
check_load_call "[-jp]"
diff -r "$work/payload" "$(wine_path 'C:\JevPlugin')" >&2 ||
  wine_fail "[-jp] the install was not complete when the plug-in loaded"
window=$(DISPLAY=$WINE_DISPLAY xdotool search --name '2\.0' 2>/dev/null | head -1) || true
[ -n "$window" ] || wine_fail "[-jp] the wizard window is not up"
DISPLAY=$WINE_DISPLAY xdotool windowmove "$window" 50 50
sleep 1.5
wine_screenshot "$shots/jp-finish.png"
DISPLAY=$WINE_DISPLAY xdotool mousemove $((50 - 5 + 219 + 86)) $((50 + 282 + 90 + 28)) click 1
wait "$jp_job" || true
[ "$(cat "$work/jp-exit" 2>/dev/null)" = 0 ] ||
  wine_fail "[-jp] finish: exit code $(cat "$work/jp-exit" 2>/dev/null), expected 0"
check_temp "[-jp]"
echo "ok: [-jp] the plug-in loaded after the install, finish ends with 0"

# ---- a crash in the plug-in: no dialog, exit code 0xC0000005 (5 as the shell sees it), the
# configuration and the payload copy removed.
new_run crash crash
# Should the system's handling take over after all, Wine's debugger reports to standard error
# instead of waiting in a dialog, and the test ends.
wine_run reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
[ "$WINE_EXIT" = 0 ] || wine_fail "[crash] could not turn Wine's crash dialog off"
wine_run -x -l zh_CN.UTF-8 -t 60 "$(wine_path 'C:\')/pkg/setup.exe"
[ "$WINE_EXIT" != 124 ] || wine_fail "[crash] the program did not end"
grep -q '^lookup ' <<<"$(plugin_log)" || wine_fail "[crash] the plug-in did not run: $(plugin_log)"
check_temp "[crash]"
! grep -q 'Unhandled' "$WINE_ERR" ||
  wine_fail "[crash] the system's crash handling ran: $(head -3 "$WINE_ERR")"
[ "$WINE_EXIT" = 5 ] || wine_fail "[crash] exit code $WINE_EXIT, expected 5 (0xC0000005)"
echo "ok: [crash] the program ended with the access violation's code, temporary folder as before"
