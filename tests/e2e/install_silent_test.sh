#!/usr/bin/env bash
# Background install under Wine, once per locale: a package built by tools/pack installs with
# the background switch -hp into the configured directory (Chinese names included), every file
# byte-identical to the payload, exit code 0, and no configuration directory left behind in the
# temporary folder.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-install-silent.XXXXXX")
trap 'rm -rf "$work"' EXIT

kit_payload "$work/payload"
kit_config "$work/config" '木鱼软件名称=演示程序' '软件版本=1.0' \
  '安装位置=C:\JevE2E\演示程序' '安装后是否显示完成界面=真' '同意条款k=真'
kit_pack "$work/payload" "$work/config" "$work/setup.exe"

for locale in C zh_CN.UTF-8; do
  wine_new_prefix "silent-${locale%%.*}"
  mkdir -p "$(wine_path 'C:\')/pkg"
  cp "$work/setup.exe" "$(wine_path 'C:\')/pkg/setup.exe"
  temp_dir=$(dirname "$(wine_path 'C:\users')")/users
  before=$(find "$temp_dir" -path '*/Temp/*' -maxdepth 3 -name '*.tmp' | sort)

  wine_run -l "$locale" -t 180 "$(wine_path 'C:\')/pkg/setup.exe" -hp
  [ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "[$locale] background install exit code $WINE_EXIT, expected 0"; }

  target=$(wine_path 'C:\JevE2E\演示程序')
  [ -d "$target" ] || wine_fail "[$locale] install directory missing: $target"
  diff -r "$work/payload" "$target" >&2 ||
    wine_fail "[$locale] installed files differ from the payload"
  after=$(find "$temp_dir" -path '*/Temp/*' -maxdepth 3 -name '*.tmp' | sort)
  [ "$before" = "$after" ] ||
    wine_fail "[$locale] temporary configuration left behind: $(comm -13 <(echo "$before") <(echo "$after"))"
  echo "ok: [$locale] background install, $(find "$target" -type f | wc -l) files identical"
done
