#!/usr/bin/env bash
# Plug-ins in the uninstaller, under Wine, once per locale: a plug-in packed for uninstall mode
# is loaded by the generated uninstaller and finds its callback window ("x_"). One that answers
# 1 to message 2000 stops the uninstall: nothing is removed and the uninstaller ends with exit
# code 6. One that sends message 2002 with a file and a folder of the installation keeps them
# (and so their folders) while the rest goes; it is told 2000 / 1 before and 2000 / 2 after.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require xvfb
kit_require
plugin=$JEV_WIN64_BUILD/tests/e2e/programs/test_plugin/test_plugin.dll
[ -f "$plugin" ] || wine_fail "test plug-in not built: $plugin"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-uninstall-plugin.XXXXXX")
wine_remove_at_exit "$work"
started=$(date +%s)

kit_payload "$work/payload"
# package NAME REFUSE KEEP: a package whose uninstall-mode plug-in refuses REFUSE and sends KEEP.
package() {
  local name=$1 refuse=$2 keep=$3
  kit_config "$work/$name" '木鱼软件名称=插件卸载' '软件版本=1.0' '安装位置=C:\JevPlugUn' \
    '同意条款k=真' '是否生成卸载程序=1' '[安装包命令行]hp=-hp'
  "$KIT_PACK" plugins -o "$work/$name" --dll "$plugin" --export plugin_init --mode 1 \
    --int "$refuse" --text 'C:\plugin.log' --bytes 01020304 --text "$keep" ||
    wine_fail "pack plugins failed"
  kit_pack "$work/payload" "$work/$name" "$work/$name.exe"
}
package veto 2000 ''
package keep 0 'readme.txt,程序\资料'

plugin_log() { tr -d '\r' <"$(wine_path 'C:\')/plugin.log"; }

# run PACKAGE LOCALE: installs PACKAGE in a new prefix and runs its uninstaller in the background.
run() {
  local name=$1 locale=$2
  wine_new_prefix "uninstall-plugin-$name-${locale%%.*}"
  mkdir -p "$(wine_path 'C:\')/pkg"
  cp "$work/$name.exe" "$(wine_path 'C:\')/pkg/setup.exe"
  wine_run -l "$locale" -t 180 "$(wine_path 'C:\')/pkg/setup.exe" -hp
  [ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "[$name $locale] install exit code $WINE_EXIT"; }
  target=$(wine_path 'C:\JevPlugUn')
  [ ! -e "$(wine_path 'C:\')/plugin.log" ] || wine_fail "[$name $locale] uninstall-only plug-in ran in the installer"
  # Windows need a display: without one Wine creates none and the plug-in finds no callback.
  wine_run -x -l "$locale" -t 180 "$target/uninst.exe" -hp
}

for locale in C zh_CN.UTF-8; do
  run veto "$locale"
  [ "$WINE_EXIT" = 6 ] || { cat "$WINE_ERR" >&2; wine_fail "[veto $locale] exit code $WINE_EXIT, expected 6; plug-in log: $(plugin_log 2>&1)"; }
  grep -qx 'init 2000 C:\\plugin.log 01020304 - callback=uninstall' <<<"$(plugin_log)" ||
    wine_fail "[veto $locale] load-time call: $(plugin_log)"
  grep -qx 'msg 2000 1 0' <<<"$(plugin_log)" || wine_fail "[veto $locale] no 2000 / 1: $(plugin_log)"
  for f in readme.txt 程序/主程序.exe 程序/资料/数据.txt uninst.exe uninst.dat; do
    [ -f "$target/$f" ] || wine_fail "[veto $locale] removed although the plug-in refused: $f"
  done
  wine_reg_key_exists 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\插件卸载' ||
    wine_fail "[veto $locale] the uninstall key was removed"
  echo "ok: [$locale] a plug-in answering 1 to 2000 keeps everything in place, exit 6"

  run keep "$locale"
  [ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "[keep $locale] exit code $WINE_EXIT, expected 0"; }
  grep -qx 'msg 2000 1 0' <<<"$(plugin_log)" && grep -qx 'msg 2000 2 0' <<<"$(plugin_log)" ||
    wine_fail "[keep $locale] 2000 / 1 and 2000 / 2 not both sent: $(plugin_log)"
  for f in readme.txt 程序/资料/数据.txt; do
    [ -f "$target/$f" ] || wine_fail "[keep $locale] kept file removed: $f"
  done
  for f in 程序/主程序.exe 程序/blob.bin uninst.exe uninst.dat uninst.ini; do
    [ ! -e "$target/$f" ] || wine_fail "[keep $locale] not removed: $f"
  done
  echo "ok: [$locale] message 2002 keeps a file and a folder, the rest goes, exit 0"
done
echo "uninstall_plugin_test: $(($(date +%s) - started)) s"
