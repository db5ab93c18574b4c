#!/usr/bin/env bash
# Two uninstalls at once under Wine. Two products are installed in the background; the first
# one's uninstall command (a batch file of its payload) holds its uninstall until the test
# opens a gate. While it is held:
#   - the second product's `uninst.exe -hp` runs to its end (exit 0, all of it removed), and
#     the held run's work folder is untouched;
#   - a second `uninst.exe -hp` of the held product itself ends with 7 and removes nothing.
# Then the gate opens: the held run ends with 0 and all of its product is gone (files, entry,
# uninst.exe, uninst.dat), and the temporary folder is as it was before the uninstalls.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-concurrent.XXXXXX")
wine_remove_at_exit "$work"
locale=zh_CN.UTF-8

# The gate: marks that it waits, then waits (at most about two minutes) for go.txt.
gate_script() {
  printf '%s\r\n' '@echo off' 'echo waiting>C:\JevPar\waiting.txt' 'set n=0' ':again' \
    'if exist C:\JevPar\go.txt goto done' 'set /a n=n+1' 'if %n% geq 120 goto done' \
    'ping -n 2 127.0.0.1 >nul' 'goto again' ':done'
}

# build NAME DIR [COMMAND]: a package of product NAME installed into C:\JevPar\DIR.
build() {
  local name=$1 dir=$2 command=${3:-}
  local extra=()
  if [ -n "$command" ]; then
    extra=('[卸载时运行命令]欲运行的次数=1' '[卸载时运行命令]是否外部运行1=真'
      "[卸载时运行命令]参数运行文件名1=$command" '[卸载时运行命令]是否隐藏窗口1=真'
      '[卸载时运行命令]是否等待返回1=真')
  fi
  kit_payload "$work/$dir/payload"
  gate_script >"$work/$dir/payload/gate.cmd"
  kit_config "$work/$dir/config" "木鱼软件名称=$name" '软件版本=1.0' '包内的程序名=readme.txt' \
    "安装位置=C:\\JevPar\\$dir" '同意条款k=真' '是否生成卸载程序=1' '[安装包命令行]hp=-hp' \
    "${extra[@]}"
  kit_pack "$work/$dir/payload" "$work/$dir/config" "$work/$dir/setup.exe"
}

build 并行甲 First 'cmd.exe /c C:\JevPar\First\gate.cmd'
build 并行乙 Second

wine_new_prefix concurrent
mkdir -p "$(wine_path 'C:\')/pkg"
for dir in First Second; do
  cp "$work/$dir/setup.exe" "$(wine_path 'C:\pkg')/$dir.exe"
  wine_run -l "$locale" -t 180 "C:\\pkg\\$dir.exe" -hp
  [ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "install of $dir: exit code $WINE_EXIT"; }
done
first=$(wine_path 'C:\JevPar\First')
second=$(wine_path 'C:\JevPar\Second')
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
temp_before=$(kit_temp_entries)
uninstall=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 4 -type d -name Temp \
  ! -path '*/Public/*' | head -1)/Uninstall

# start NAME DIR: `uninst.exe -hp` of C:\JevPar\DIR in the background; its exit code goes to
# $work/NAME.rc.
start() {
  local name=$1 dir=$2
  rm -f "$work/$name.rc"
  (
    rc=0
    LANG=$locale LC_ALL=$locale timeout -k 5 180 "$WINE64" "C:\\JevPar\\$dir\\uninst.exe" -hp \
      >/dev/null 2>&1 || rc=$?
    echo "$rc" >"$work/$name.rc"
  ) &
}

# wait_for FILE WHAT: up to 120 s.
wait_for() {
  local i
  for i in $(seq 1 600); do
    [ -e "$1" ] && return 0
    sleep 0.2
  done
  wine_fail "$2 (waited 120 s for $1)"
}

# installed DIR: every file of the installation is there.
installed() {
  local f
  for f in readme.txt 程序/主程序.exe 程序/资料/数据.txt 程序/blob.bin gate.cmd uninst.exe uninst.dat; do
    [ -f "$1/$f" ] || return 1
  done
}

# removed DIR: nothing of the installation is left.
removed() {
  local f
  for f in readme.txt 程序/主程序.exe 程序/资料/数据.txt 程序/blob.bin gate.cmd uninst.exe uninst.dat; do
    [ ! -e "$1/$f" ] || return 1
  done
}

# removed_soon DIR: removed within 15 s. uninst.exe goes a moment after the launcher has ended
# (the uninstaller waits for its process to be gone first).
removed_soon() {
  local i
  for i in $(seq 1 75); do
    removed "$1" && return 0
    sleep 0.2
  done
  return 1
}

start held First
wait_for "$(wine_path 'C:\JevPar')/waiting.txt" "the first uninstall never reached its command"
held_folder=$(find "$uninstall" -mindepth 1 -maxdepth 1 -name 'jevsetup*' | head -1)
[ -n "$held_folder" ] && [ -f "$held_folder/uninst.ini" ] ||
  wine_fail "no work folder of the held run: $(ls -AR "$uninstall" 2>&1)"
held_files=$(cd "$held_folder" && find . | sort)

start other Second
wait_for "$work/other.rc" "the second product's uninstall did not end"
[ "$(cat "$work/other.rc")" = 0 ] || wine_fail "second product: exit code $(cat "$work/other.rc")"
removed_soon "$second" || wine_fail "second product: left behind: $(ls -AR "$second")"
[ -f "$held_folder/uninst.ini" ] && [ "$(cd "$held_folder" && find . | sort)" = "$held_files" ] ||
  wine_fail "the held run's work folder changed: $(ls -AR "$uninstall" 2>&1)"
echo "ok: another product uninstalled beside a held uninstall"

start again First
wait_for "$work/again.rc" "the second uninstall of the held product did not end"
[ "$(cat "$work/again.rc")" = 7 ] || wine_fail "same product again: exit code $(cat "$work/again.rc"), expected 7"
installed "$first" || wine_fail "same product again: files removed while the first run is held"
[ ! -e "$work/held.rc" ] || wine_fail "the held run ended early with $(cat "$work/held.rc")"
echo "ok: a second uninstall of the same product ends with 7 and removes nothing"

touch "$(wine_path 'C:\JevPar')/go.txt"
wait_for "$work/held.rc" "the held uninstall did not end"
"$WINESERVER" -w || true
[ "$(cat "$work/held.rc")" = 0 ] || wine_fail "held product: exit code $(cat "$work/held.rc")"
removed "$first" || wine_fail "held product: left behind: $(ls -AR "$first")"
# The registry files are complete only once the prefix is idle.
if wine_reg_key_exists "$key\\并行甲"; then wine_fail "held product: its entry stays"; fi
if wine_reg_key_exists "$key\\并行乙"; then wine_fail "second product: its entry stays"; fi
temp_after=$(kit_temp_entries)
[ "$temp_before" = "$temp_after" ] ||
  wine_fail "temporary folder changed: $(diff <(echo "$temp_before") <(echo "$temp_after") || true)"
echo "ok: the held uninstall removed all of its product, the temporary folder is as it was"
