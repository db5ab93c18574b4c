#!/usr/bin/env bash
# An upgrade under Wine, in the background: version 1 installs a.txt and b.txt, version 2 of
# the same product into the same folder installs b.txt and c.txt; one uninst.exe -hp then
# removes a, b and c, the folders and the uninstall entry (exit 0). The prefix's temporary
# folder is the same before the first install and after the uninstall.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-upgrade.XXXXXX")
wine_remove_at_exit "$work"
started=$(date +%s)

# package VERSION OUT FILE...: version VERSION of the product, its payload the named files
# (in a sub-folder 资料 each).
package() {
  local version=$1 out=$2 file
  shift 2
  rm -rf "$work/payload" "$work/config"
  mkdir -p "$work/payload/资料"
  for file in "$@"; do printf '%s %s\r\n' "$file" "$version" >"$work/payload/资料/$file"; done
  kit_config "$work/config" '木鱼软件名称=升级测试' "软件版本=$version" '公司名称=示例' \
    '安装位置=C:\JevUpgrade\升级' '同意条款k=真' '是否生成卸载程序=1' '[安装包命令行]hp=-hp'
  kit_pack "$work/payload" "$work/config" "$out"
}
package 1.0 "$work/v1.exe" a.txt b.txt
package 2.0 "$work/v2.exe" b.txt c.txt

wine_new_prefix upgrade
pkg=$(wine_path 'C:\')/pkg
mkdir -p "$pkg"
cp "$work/v1.exe" "$work/v2.exe" "$pkg/"
temp_before=$(kit_temp_entries)
target=$(wine_path 'C:\JevUpgrade\升级')
for version in v1 v2; do
  wine_run -t 180 "$pkg/$version.exe" -hp
  [ "$WINE_EXIT" = 0 ] || wine_fail "$version: install exit code $WINE_EXIT"
done
for f in a.txt b.txt c.txt; do [ -f "$target/资料/$f" ] || wine_fail "not installed: $f"; done
grep -q '2.0' "$target/资料/b.txt" || wine_fail "b.txt is not the second version's"
echo "ok: version 2 installed over version 1"

wine_run -t 180 "$target/uninst.exe" -hp
[ "$WINE_EXIT" = 0 ] || wine_fail "uninstall exit code $WINE_EXIT, expected 0"
for f in 资料/a.txt 资料/b.txt 资料/c.txt uninst.exe uninst.dat; do
  [ ! -e "$target/$f" ] || wine_fail "left behind after the uninstall: $f"
done
[ ! -e "$target" ] || wine_fail "install folder left behind: $(ls -A "$target")"
if wine_reg_key_exists 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\升级测试'; then
  wine_fail "the uninstall entry stays"
fi
echo "ok: one uninstall removed what both versions installed"

temp_after=$(kit_temp_entries)
[ "$temp_before" = "$temp_after" ] ||
  wine_fail "temporary folder changed: $(diff <(echo "$temp_before") <(echo "$temp_after") || true)"
echo "ok: the temporary folder is as it was before the first install"
echo "upgrade_test: $(($(date +%s) - started)) s"
