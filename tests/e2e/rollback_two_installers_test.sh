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

rb_package 1.0 $((300 * 1024)) "$work/first.exe" 'C:\JevRollback' stored
rb_package 1.0 256 "$work/second.exe"

wine_new_prefix rollback-two
mkdir -p "$(wine_path 'C:\')/pkg"
cp "$work"/*.exe "$(wine_path 'C:\pkg')/"
target=$(wine_path 'C:\')/JevRollback

(LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout -k 5 180 "$WINE64" "$(wine_path 'C:\pkg')/first.exe" -hp \
  >/dev/null 2>&1; echo $? >"$work/first.code") &
first=$!
for i in $(seq 1 1200); do
  [ -e "$target/~jxsetup.lck" ] && break
  sleep 0.05
done
[ -e "$target/~jxsetup.lck" ] || wine_fail "the first installer never held the folder"
wine_run -t 60 "$(wine_path 'C:\pkg')/second.exe" -hp
second_code=$WINE_EXIT
wait "$first" || true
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
