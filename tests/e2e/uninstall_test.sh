#!/usr/bin/env bash
# Install and uninstall under Wine. Once per locale: a background install of a package with
# shortcuts, registry items and an uninstall command, a file of the user's added inside the
# install directory, then uninst.exe with the background switch, waited for: every extracted
# file, the marked shortcuts, the uninstall key and the flagged registry items are gone; the
# unflagged item, the unmarked shortcut and the user's file with its folder stay; uninst.exe,
# uninst.dat and uninst.ini are gone, the temporary folder is as it was, and the exit code is 0.
# Then, in one locale: the same through the uninstall wizard (clicks on its buttons), and a
# deleted uninst.dat (the launcher's message, exit code 7, nothing removed).
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require xvfb
kit_require
command -v xdotool >/dev/null || wine_fail "xdotool missing (install xdotool)"
shots=$JEV_ROOT/build/e2e-shots/uninstall
mkdir -p "$shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-uninstall.XXXXXX")
wine_remove_at_exit "$work"
started=$(date +%s)

kit_payload "$work/payload"
kit_config "$work/config" '木鱼软件名称=卸载测试' '软件版本=3.1' '公司名称=示例工作室' \
  '包内的程序名=程序\主程序.exe' '安装位置=C:\JevUninst\卸载 测试' '同意条款k=真' \
  '是否生成卸载程序=1' '基本组件勾选=真，真，假' '[安装包命令行]hp=-hp' \
  '[新建快捷方式参数]欲运行的次数=3' \
  '[新建快捷方式参数]参数快捷方式名1=卸载测试' \
  '[新建快捷方式参数]参数文件名1=程序\主程序.exe' \
  '[新建快捷方式参数]参数生成位置1=%Desktop%，%MenuDir%\卸载测试' \
  '[新建快捷方式参数]参数是否卸载1=真' \
  '[新建快捷方式参数]参数快捷方式名2=卸载 卸载测试.lnk' \
  '[新建快捷方式参数]参数文件名2=%Uninst.exe%' \
  '[新建快捷方式参数]参数生成位置2=C:\JevUninst\链接' \
  '[新建快捷方式参数]参数是否卸载2=真' \
  '[新建快捷方式参数]参数快捷方式名3=留下' \
  '[新建快捷方式参数]参数文件名3=readme.txt' \
  '[新建快捷方式参数]参数生成位置3=C:\JevUninst\链接' \
  '[新建快捷方式参数]参数是否卸载3=假' \
  '[卸载时运行命令]欲运行的次数=1' \
  '[卸载时运行命令]是否外部运行1=真' \
  '[卸载时运行命令]参数运行文件名1=cmd.exe /c echo removed>C:\JevUninst\command.txt' \
  '[卸载时运行命令]是否隐藏窗口1=真' \
  '[卸载时运行命令]是否等待返回1=真'
for name in Desktop MenuDir InstallPath; do printf '[%%%s%%]\r\n数据=\r\n' "$name"; done |
  iconv -f UTF-8 -t GBK >"$work/config/variable.ini"

# JEVREG.db: two flagged items (one in the 64-bit view), one that stays.
kit_jevreg "$work/config" <<'PY'
items = [
    ('HKEY_CURRENT_USER\\Software\\JevUninst\\程序', 'REG_SZ', gbk('%InstallPath%'), '真', '路径', ''),
    ('HKEY_LOCAL_MACHINE\\SOFTWARE\\JevUninst', 'REG_DWORD', b'5', '真', 'Wide', '64'),
    ('HKEY_CURRENT_USER\\Software\\JevUninst', 'REG_SZ', b'stays', '', 'Keep', ''),
]
PY
kit_pack "$work/payload" "$work/config" "$work/setup.exe"

uninst_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\卸载测试'

# install LOCALE: a new prefix with the package installed in the background, and a file of the
# user's in the program folder.
install() {
  local locale=$1
  mkdir -p "$(wine_path 'C:\')/pkg"
  cp "$work/setup.exe" "$(wine_path 'C:\')/pkg/setup.exe"
  wine_run -l "$locale" -t 180 "$(wine_path 'C:\')/pkg/setup.exe" -hp
  [ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "[$locale] install exit code $WINE_EXIT"; }
  target=$(wine_path 'C:\JevUninst\卸载 测试')
  for f in uninst.exe uninst.dat readme.txt 程序/主程序.exe; do
    [ -f "$target/$f" ] || wine_fail "[$locale] not installed: $f"
  done
  wine_reg_key_exists "$uninst_key" || wine_fail "[$locale] no uninstall key after the install"
  printf 'mine\r\n' >"$target/程序/用户笔记.txt"
  users=$(wine_path 'C:\users')
  desktop=$(find "$users" -mindepth 2 -maxdepth 2 -name Desktop -path "*/users/*/Desktop" ! -path '*/Public/*' | head -1)
  programs=$(find "$users" -path '*/Start Menu/Programs' -type d ! -path '*/Public/*' | head -1)
  links=$(wine_path 'C:\JevUninst\链接')
  [ -f "$desktop/卸载测试.lnk" ] && [ -f "$programs/卸载测试/卸载测试.lnk" ] &&
    [ -f "$links/卸载 卸载测试.lnk" ] && [ -f "$links/留下.lnk" ] ||
    wine_fail "[$locale] shortcuts missing after the install"
}

# check_removed LOCALE: what the uninstall must have removed and kept.
check_removed() {
  local locale=$1 f
  for f in readme.txt 程序/主程序.exe 程序/资料/数据.txt 程序/空文件.dat 程序/blob.bin \
    uninst.exe uninst.dat uninst.ini; do
    [ ! -e "$target/$f" ] || wine_fail "[$locale] left behind: $f"
  done
  for f in 程序/资料 'empty dir'; do
    [ ! -d "$target/$f" ] || wine_fail "[$locale] empty folder left behind: $f"
  done
  [ -f "$target/程序/用户笔记.txt" ] || wine_fail "[$locale] the user's file was removed"
  [ ! -e "$desktop/卸载测试.lnk" ] && [ ! -e "$programs/卸载测试" ] && [ ! -e "$links/卸载 卸载测试.lnk" ] ||
    wine_fail "[$locale] marked shortcuts left behind"
  [ -f "$links/留下.lnk" ] || wine_fail "[$locale] the unmarked shortcut was removed"
  if wine_reg_key_exists "$uninst_key"; then wine_fail "[$locale] the uninstall key stays"; fi
  if wine_reg_get 'HKCU\Software\JevUninst\程序' '路径' >/dev/null; then
    wine_fail "[$locale] flagged registry value stays"
  fi
  if wine_reg_get 'HKLM\Software\JevUninst' Wide >/dev/null; then
    wine_fail "[$locale] flagged 64-bit registry value stays"
  fi
  [ "$(wine_reg_get 'HKCU\Software\JevUninst' Keep)" = stays ] ||
    wine_fail "[$locale] unflagged registry value removed"
}

for locale in C zh_CN.UTF-8; do
  wine_new_prefix "uninstall-${locale%%.*}"
  install "$locale"
  temp_before=$(kit_temp_entries)
  wine_run -l "$locale" -t 180 "$target/uninst.exe" -hp
  [ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "[$locale] uninstall exit code $WINE_EXIT, expected 0"; }
  check_removed "$locale"
  [ -f "$(wine_path 'C:\JevUninst')/command.txt" ] || wine_fail "[$locale] the uninstall command did not run"
  temp_after=$(kit_temp_entries)
  if [ "$temp_before" != "$temp_after" ]; then
    temp_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 4 -type d -name Temp ! -path '*/Public/*' | head -1)
    wine_fail "[$locale] temporary folder changed: $(diff <(echo "$temp_before") <(echo "$temp_after") || true); $(cd "$temp_dir" && find . -newer "$target/程序/用户笔记.txt" | head -20)"
  fi
  echo "ok: [$locale] background uninstall waited for: removed what was installed, kept the rest, exit 0"
done

# The wizard: the uninstall button, then the completion button. Window at (50, 50); page
# controls from the container's design origin (-5, 282).
click() {
  DISPLAY=$WINE_DISPLAY xdotool mousemove "$1" "$2" click 1
  sleep 1.5
}
page_x() { echo $((50 - 5 + $1)); }
page_y() { echo $((50 + 282 + $1)); }
locale=zh_CN.UTF-8
wine_new_prefix uninstall-wizard
_wine_start_xvfb
install "$locale"
temp_before=$(kit_temp_entries)
(
  wine_run -x -l "$locale" -t 120 "$target/uninst.exe"
  echo "$WINE_EXIT" >"$work/exit"
) &
job=$!
wine_wait_window '3\.1' || wine_fail "the uninstall wizard did not appear"
wine_screenshot "$shots/1-start.png"
click "$(page_x $((191 + 110)))" "$(page_y $((32 + 33)))" # 立即卸载
sleep 3
wine_screenshot "$shots/2-done.png"
[ ! -e "$target/readme.txt" ] || wine_fail "[wizard] the uninstall button removed nothing"
click "$(page_x $((472 + 44)))" "$(page_y $((108 + 16)))" # 完成
wait "$job" || true
[ "$(cat "$work/exit" 2>/dev/null)" = 0 ] || wine_fail "[wizard] exit code $(cat "$work/exit" 2>/dev/null), expected 0"
check_removed wizard
temp_after=$(kit_temp_entries)
[ "$temp_before" = "$temp_after" ] || wine_fail "[wizard] temporary folder changed"
echo "ok: [wizard] uninstall by clicks, completion page, exit 0 (screenshots: $shots)"

# uninst.dat deleted by hand: the launcher's message (none under the background switch), exit 7,
# nothing removed.
wine_new_prefix uninstall-nodata
_wine_start_xvfb
install "$locale"
rm "$target/uninst.dat"
wine_run -x -l "$locale" -t 60 "$target/uninst.exe" -hp
[ "$WINE_EXIT" = 7 ] || wine_fail "[no data, -hp] exit code $WINE_EXIT, expected 7 without a message"
(
  wine_run -x -l "$locale" -t 60 "$target/uninst.exe"
  echo "$WINE_EXIT" >"$work/exit"
) &
job=$!
box=
for i in $(seq 1 60); do
  box=$(DISPLAY=$WINE_DISPLAY xdotool search --onlyvisible --class 'uninst' 2>/dev/null | head -1) && [ -n "$box" ] && break
  sleep 0.5
done
[ -n "$box" ] || wine_fail "[no data] no message appeared"
sleep 1
wine_screenshot "$shots/3-no-data.png"
DISPLAY=$WINE_DISPLAY xdotool key --window "$box" Return || true
wait "$job" || true
[ "$(cat "$work/exit" 2>/dev/null)" = 7 ] || wine_fail "[no data] exit code $(cat "$work/exit" 2>/dev/null), expected 7"
[ -f "$target/readme.txt" ] && [ -f "$target/uninst.exe" ] || wine_fail "[no data] files were removed"
wine_reg_key_exists "$uninst_key" || wine_fail "[no data] the uninstall key was removed"
echo "ok: [no data] message, exit 7, nothing removed"
echo "uninstall_test: $(($(date +%s) - started)) s"
