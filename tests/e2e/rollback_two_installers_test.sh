#!/usr/bin/env bash
# Two installers at once into one folder under Wine: while the first one installs, the second
# refuses at once in the background with exit code 5 (in the wizard it would say that another
# installer is installing into the folder) and writes nothing; the first completes with 0, its
# uninst.dat holds each of its sections once and ends with its tag, and its uninstaller removes
# the installation.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"
source "$JEV_ROOT/tests/e2e/lib/rollback_kit.sh"

wine_require
kit_require
command -v python3 >/dev/null || wine_fail "python3 not found"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-rollback-two.XXXXXX")
wine_remove_at_exit "$work"

# The first installer holds the folder until the test lets it go: its pre-extract program (run
# once the folder is locked) waits for a file, so the two overlap however slow the machine is.
rb_package 1.0 256 "$work/first.exe" 'C:\JevRollback' '' \
  '[解压后运行的参数]欲运行的次数=1' '[解压后运行的参数]是否外部运行1=真' \
  '[解压后运行的参数]参数运行文件名1=cmd.exe /c C:\JevGate\gate.cmd' \
  '[解压后运行的参数]是否隐藏窗口1=真' '[解压后运行的参数]是否等待返回1=真'
rb_package 1.0 256 "$work/second.exe"

wine_new_prefix rollback-two
mkdir -p "$(wine_path 'C:\')/pkg" "$(wine_path 'C:\')/JevGate"
gate=$(wine_path 'C:\JevGate')
printf '%s\r\n' '@echo off' 'echo waiting>C:\JevGate\waiting.txt' 'set n=0' ':again' \
  'if exist C:\JevGate\go.txt exit /b 0' 'set /a n+=1' 'if %n% gtr 240 exit /b 0' \
  'ping -n 2 127.0.0.1 >nul' 'goto again' >"$gate/gate.cmd"
cp "$work"/*.exe "$(wine_path 'C:\pkg')/"
target=$(wine_path 'C:\')/JevRollback

(LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout -k 5 240 "$WINE64" "$(wine_path 'C:\pkg')/first.exe" -hp \
  >/dev/null 2>&1; echo $? >"$work/first.code") &
first=$!
for i in $(seq 1 2400); do
  [ -e "$gate/waiting.txt" ] && break
  sleep 0.05
done
[ -e "$gate/waiting.txt" ] || wine_fail "the first installer never reached its pre-extract program"
[ -e "$target/~jxsetup.lck" ] || wine_fail "the first installer does not hold the folder"
# The second installer is started by itself (wine_run would wait for the first one as well).
second_code=0
LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout -k 5 60 "$WINE64" "$(wine_path 'C:\pkg')/second.exe" -hp \
  >/dev/null 2>&1 || second_code=$?
touch "$gate/go.txt"
wait "$first" || true
"$WINESERVER" -w || true
first_code=$(cat "$work/first.code")
[ -e "$target/~jxsetup.lck" ] && wine_fail "the lock file stayed after both ended"
[ "$second_code" = 5 ] || wine_fail "second installer: exit code $second_code, expected 5"
[ "$first_code" = 0 ] || wine_fail "first installer: exit code $first_code, expected 0"
[ -z "$(find "$target" -iname '~jx*')" ] || wine_fail "temporary files stayed: $(find "$target" -iname '~jx*')"

python3 - "$target/uninst.dat" <<'PY' || wine_fail "uninst.dat is not sound"
import sys
data = open(sys.argv[1], 'rb').read()
for marker in (b'uninst_datA', b'uninst_iniA', b'skinA'):
    count = data.count(b'\x00' + marker + b'\x01')
    if count != 1:
        sys.exit('%s %d times' % (marker.decode(), count))
tag_end = 'JEV-mark=配置包B'.encode('gbk') + b'\x01'
if not data.endswith(tag_end):
    sys.exit('no tag at the end')
PY

wine_run -t 180 "$target/uninst.exe" -hp
[ "$WINE_EXIT" = 0 ] || wine_fail "uninstalling: exit code $WINE_EXIT"
echo "rollback_two_installers_test: ok"
