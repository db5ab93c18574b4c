#!/usr/bin/env bash
# Install folders an uninstaller could not be trusted with, under Wine, in the background:
# the path switch naming the user's Documents or C:\windows ends with 5 and writes nothing
# there; a second product into a folder that holds the first one's uninstaller ends with 5 and
# leaves the first installation as it was, which then still uninstalls completely (exit 0).
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-path-refusal.XXXXXX")
wine_remove_at_exit "$work"
started=$(date +%s)

# package NAME OUT: a background-capable package of product NAME with an uninstaller and the
# path switch /D=, its payload the sample plus a file named after the product.
package() {
  local name=$1 out=$2
  rm -rf "$work/payload" "$work/config"
  kit_payload "$work/payload"
  printf '%s\r\n' "$name" >"$work/payload/$name.txt"
  kit_config "$work/config" "木鱼软件名称=$name" '软件版本=1.0' '公司名称=示例' \
    '安装位置=C:\JevShared' '同意条款k=真' '是否生成卸载程序=1' \
    '[安装包命令行]hp=-hp' '[安装包命令行]p=/D='
  kit_pack "$work/payload" "$work/config" "$out"
}
package 甲程序 "$work/first.exe"
package 乙程序 "$work/second.exe"

# listing DIR: every entry below DIR with its size, sorted (what "nothing written" compares).
listing() { (cd "$1" && find . -printf '%p %s\n' | LC_ALL=C sort); }

wine_new_prefix path-refusal
pkg=$(wine_path 'C:\')/pkg
mkdir -p "$pkg"
cp "$work/first.exe" "$work/second.exe" "$pkg/"
user=$(ls "$WINEPREFIX/drive_c/users" | grep -v '^Public$' | head -1)
[ -n "$user" ] || wine_fail "no user folder in the prefix"

for target in "C:\\users\\$user\\Documents" 'C:\windows'; do
  dir=$(wine_path "$target")
  before=$(listing "$dir")
  wine_run -t 120 "$pkg/first.exe" -hp "/D=$target"
  [ "$WINE_EXIT" = 5 ] || wine_fail "install into $target: exit code $WINE_EXIT, expected 5"
  [ "$(listing "$dir")" = "$before" ] || wine_fail "install into $target wrote into it"
  echo "ok: install into $target refused with 5, nothing written"
done

shared=$(wine_path 'C:\JevShared')
wine_run -t 180 "$pkg/first.exe" -hp
[ "$WINE_EXIT" = 0 ] || wine_fail "first product: install exit code $WINE_EXIT"
[ -f "$shared/甲程序.txt" ] && [ -f "$shared/uninst.dat" ] || wine_fail "first product not installed"
before=$(listing "$shared")
data_sum=$(md5sum <"$shared/uninst.dat")
wine_run -t 180 "$pkg/second.exe" -hp '/D=C:\JevShared'
[ "$WINE_EXIT" = 5 ] || wine_fail "second product into the first one's folder: exit code $WINE_EXIT, expected 5"
[ "$(listing "$shared")" = "$before" ] && [ "$(md5sum <"$shared/uninst.dat")" = "$data_sum" ] ||
  wine_fail "the refused second product changed the first one's folder"
if wine_reg_key_exists 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\乙程序'; then
  wine_fail "the refused second product registered itself"
fi
echo "ok: a second product into the first one's folder refused with 5, the folder unchanged"

wine_run -t 180 "$shared/uninst.exe" -hp
if [ "$WINE_EXIT" != 0 ]; then
  echo "the install folder: $(ls -A "$shared" | tr '\n' ' ')" >&2
  work_folders=$(cd "$(wine_path 'C:\users')" && find . -path '*/Temp/Uninstall*' | tr '\n' ' ')
  echo "the uninstaller's work folders: $work_folders" >&2
  wine_fail "first product: uninstall exit code $WINE_EXIT, expected 0"
fi
[ ! -e "$shared" ] || wine_fail "first product's folder left after its uninstall: $(ls -A "$shared")"
if wine_reg_key_exists 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\甲程序'; then
  wine_fail "the first product's uninstall entry stays"
fi
echo "ok: the first product still uninstalls completely"
echo "install_path_refusal_test: $(($(date +%s) - started)) s"
