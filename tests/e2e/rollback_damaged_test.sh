#!/usr/bin/env bash
# A damaged re-install under Wine leaves the earlier installation as it was. Version 1.0 is
# installed in the background; version 2.0, whose payload has one byte flipped halfway through
# its packed data (the headers check out, the data does not), then ends with exit code 2 and
# leaves the install folder byte for byte as 1.0 left it (no temporary file either), the
# shortcut, the registry item and the uninstall entry as they were. The earlier uninstaller
# still works: uninst.exe -hp removes installation 1.0 and ends with 0. Into a new folder the
# same damaged package leaves no folder, no entry and no registry item.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"
source "$JEV_ROOT/tests/e2e/lib/rollback_kit.sh"

wine_require
kit_require
command -v python3 >/dev/null || wine_fail "python3 not found"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-rollback-damaged.XXXXXX")
wine_remove_at_exit "$work"

rb_package 1.0 512 "$work/v1.exe"
rb_package 2.0 2048 "$work/v2.exe"
rb_spoil_payload "$work/v2.exe" "$work/v2-damaged.exe"

wine_new_prefix rollback-damaged
mkdir -p "$(wine_path 'C:\')/pkg"
cp "$work"/*.exe "$(wine_path 'C:\pkg')/"
target=$(wine_path 'C:\JevRollback')
links=$(wine_path 'C:\')/JevRollbackLinks

# Into a new folder: nothing stays.
registry_before=$(rb_registry)
wine_run -t 120 "$(wine_path 'C:\pkg')/v2-damaged.exe" -hp
[ "$WINE_EXIT" = 2 ] || wine_fail "damaged package into a new folder: exit code $WINE_EXIT, expected 2"
[ ! -e "$target" ] || wine_fail "the new install folder stayed: $(rb_tree "$target")"
[ ! -e "$links" ] || wine_fail "the shortcut folder stayed"
[ "$(rb_registry)" = "$registry_before" ] ||
  wine_fail "registry changed by a failed install: $(diff <(echo "$registry_before") <(rb_registry))"

# Over installation 1.0.
wine_run -t 120 "$(wine_path 'C:\pkg')/v1.exe" -hp
[ "$WINE_EXIT" = 0 ] || wine_fail "installing 1.0: exit code $WINE_EXIT"
[ -f "$target/uninst.dat" ] && [ -f "$links/回滚.lnk" ] || wine_fail "1.0 not installed"
tree_before=$(rb_tree "$target")
links_before=$(rb_tree "$links")
registry_before=$(rb_registry)
grep -q "entry DisplayVersion=1.0" <<<"$registry_before" || wine_fail "no entry of 1.0: $registry_before"

wine_run -t 120 "$(wine_path 'C:\pkg')/v2-damaged.exe" -hp
[ "$WINE_EXIT" = 2 ] || wine_fail "damaged 2.0 over 1.0: exit code $WINE_EXIT, expected 2"
[ "$(rb_tree "$target")" = "$tree_before" ] ||
  wine_fail "the install folder changed: $(diff <(echo "$tree_before") <(rb_tree "$target"))"
[ "$(rb_tree "$links")" = "$links_before" ] || wine_fail "the shortcut folder changed"
[ "$(rb_registry)" = "$registry_before" ] ||
  wine_fail "the registry changed: $(diff <(echo "$registry_before") <(rb_registry))"

# The earlier uninstaller removes 1.0.
wine_run -t 180 "$target/uninst.exe" -hp
[ "$WINE_EXIT" = 0 ] || wine_fail "uninstalling 1.0: exit code $WINE_EXIT"
for i in $(seq 1 30); do
  [ -e "$target/程序/主程序.exe" ] || [ -e "$target/uninst.exe" ] || break
  sleep 1
done
[ ! -e "$target/程序/主程序.exe" ] || wine_fail "the uninstall left 1.0's files: $(rb_tree "$target")"
wine_reg_key_exists "$RB_ENTRY_KEY" && wine_fail "the uninstall entry stayed"
echo "rollback_damaged_test: ok"
