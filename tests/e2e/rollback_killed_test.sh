#!/usr/bin/env bash
# An install killed under Wine (as by the task manager or a power cut) leaves its temporary
# files and its lock file in the install folder; the next run of the installer removes them and
# completes: afterwards the folder holds the payload and the uninstaller, no ~jx* file anywhere
# below it, and the uninstaller removes the installation.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"
source "$JEV_ROOT/tests/e2e/lib/rollback_kit.sh"

wine_require
kit_require
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-rollback-killed.XXXXXX")
wine_remove_at_exit "$work"

# A large stored payload, so that the install is caught while it writes.
rb_package 1.0 $((400 * 1024)) "$work/big.exe" 'C:\JevRollback' stored

wine_new_prefix rollback-killed
mkdir -p "$(wine_path 'C:\')/pkg"
cp "$work/big.exe" "$(wine_path 'C:\pkg')/"
target=$(wine_path 'C:\')/JevRollback

debris() { find "$target" -iname '~jx*' 2>/dev/null | LC_ALL=C sort; }

# Started by hand, so that it can be killed while its temporary files are there.
(LANG=C.UTF-8 LC_ALL=C.UTF-8 timeout -k 5 120 "$WINE64" "$(wine_path 'C:\pkg')/big.exe" -hp \
  >/dev/null 2>&1 || true) &
runner=$!
for i in $(seq 1 1200); do
  [ -n "$(find "$target" -iname '~jx*.tmp' 2>/dev/null)" ] && break
  sleep 0.05
done
"$WINESERVER" -k || true
wait "$runner" || true
"$WINESERVER" -w || true
left=$(debris)
[ -n "$left" ] || wine_fail "the install was not caught while writing (nothing of it in $target)"
echo "a killed install left: $(echo "$left" | tr '\n' ' ')"

wine_run -t 180 "$(wine_path 'C:\pkg')/big.exe" -hp
[ "$WINE_EXIT" = 0 ] || wine_fail "the run after the killed one: exit code $WINE_EXIT"
[ -z "$(debris)" ] || wine_fail "debris stayed after the next run: $(debris)"
[ -f "$target/uninst.dat" ] && [ -f "$target/程序/blob.bin" ] || wine_fail "not installed"
[ "$(stat -c %s "$target/程序/blob.bin")" = $((400 * 1024 * 1024)) ] || wine_fail "blob.bin cut"

wine_run -t 180 "$target/uninst.exe" -hp
[ "$WINE_EXIT" = 0 ] || wine_fail "uninstalling: exit code $WINE_EXIT"
echo "rollback_killed_test: ok"
