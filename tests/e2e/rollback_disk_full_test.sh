#!/usr/bin/env bash
# A full disk during an install under Wine leaves the drive as it was. The test mounts a 4 MiB
# tmpfs (this needs root) and maps it into the prefix as drive T:. A package that does not fit
# ends with exit code 2 and leaves T: empty, the registry unchanged; over an installation of
# 1.0 on T:, version 2.0, whose new files do not fit beside the old ones, ends with 2 and leaves
# the install folder byte for byte as it was, the registry and the uninstall entry as they were.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"
source "$JEV_ROOT/tests/e2e/lib/rollback_kit.sh"

wine_require
kit_require
command -v python3 >/dev/null || wine_fail "python3 not found"
[ "$(id -u)" = 0 ] ||
  wine_fail "this test mounts a small tmpfs as a full disk and needs root (id -u is $(id -u))"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-rollback-disk.XXXXXX")
wine_remove_at_exit "$work"
disk=$(mktemp -d "${TMPDIR:-/tmp}/jev-rollback-tmpfs.XXXXXX")
# The harness's clean-up first (it stops the prefix's processes), then the small disk goes.
trap '_wine_cleanup; umount "$disk" 2>/dev/null; rmdir "$disk"' EXIT
mount -t tmpfs -o size=4m tmpfs "$disk" || wine_fail "could not mount a tmpfs on $disk"

rb_package 1.0 1024 "$work/v1.exe" 'T:\App'
rb_package 2.0 2560 "$work/v2.exe" 'T:\App'
rb_package 3.0 6144 "$work/too-big.exe" 'T:\App'

wine_new_prefix rollback-disk
ln -s "$disk" "$WINEPREFIX/dosdevices/t:"
mkdir -p "$(wine_path 'C:\')/pkg"
cp "$work"/*.exe "$(wine_path 'C:\pkg')/"

registry_before=$(rb_registry)
wine_run -t 120 "$(wine_path 'C:\pkg')/too-big.exe" -hp
[ "$WINE_EXIT" = 2 ] || wine_fail "package larger than the disk: exit code $WINE_EXIT, expected 2"
[ -z "$(ls -A "$disk")" ] || wine_fail "the full disk holds: $(rb_tree "$disk")"
[ "$(rb_registry)" = "$registry_before" ] ||
  wine_fail "registry changed: $(diff <(echo "$registry_before") <(rb_registry))"

wine_run -t 120 "$(wine_path 'C:\pkg')/v1.exe" -hp
[ "$WINE_EXIT" = 0 ] || wine_fail "installing 1.0 on T: exit code $WINE_EXIT"
[ -f "$disk/App/uninst.dat" ] || wine_fail "1.0 not installed on T:"
tree_before=$(rb_tree "$disk")
registry_before=$(rb_registry)
wine_run -t 120 "$(wine_path 'C:\pkg')/v2.exe" -hp
[ "$WINE_EXIT" = 2 ] || wine_fail "2.0 over 1.0 on a full disk: exit code $WINE_EXIT, expected 2"
[ "$(rb_tree "$disk")" = "$tree_before" ] ||
  wine_fail "the drive changed: $(diff <(echo "$tree_before") <(rb_tree "$disk"))"
[ "$(rb_registry)" = "$registry_before" ] ||
  wine_fail "the registry changed: $(diff <(echo "$registry_before") <(rb_registry))"
echo "rollback_disk_full_test: ok"
