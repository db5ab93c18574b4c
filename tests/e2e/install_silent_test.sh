#!/usr/bin/env bash
# Background install under Wine, once per locale (the second from a payload copied out to the
# temporary folder first): a package built by tools/pack installs with
# the background switch -hp into the configured directory (Chinese names included), every file
# byte-identical to the payload, exit code 0, and nothing of this run (configuration directory,
# payload copy) left behind in the temporary folder.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-install-silent.XXXXXX")
wine_remove_at_exit "$work"

kit_payload "$work/payload"
kit_config "$work/config" '木鱼软件名称=演示程序' '软件版本=1.0' \
  '安装位置=C:\JevE2E\演示程序' '安装后是否显示完成界面=真' '同意条款k=真'
kit_pack "$work/payload" "$work/config" "$work/setup.exe"
# The same package with the payload copied out to the temporary folder before the install.
kit_config "$work/config-copy" '木鱼软件名称=演示程序' '软件版本=1.0' \
  '安装位置=C:\JevE2E\演示程序' '安装后是否显示完成界面=真' '同意条款k=真' '安装包封装模式=7z-0'
kit_pack "$work/payload" "$work/config-copy" "$work/setup-copy.exe"

for locale in C zh_CN.UTF-8; do
  wine_new_prefix "silent-${locale%%.*}"
  mkdir -p "$(wine_path 'C:\')/pkg"
  # The second locale installs from a payload copy, which must not stay behind either.
  package=setup.exe
  [ "$locale" = C ] || package=setup-copy.exe
  cp "$work/$package" "$(wine_path 'C:\')/pkg/setup.exe"
  before=$(kit_temp_entries)

  wine_run -l "$locale" -t 180 "$(wine_path 'C:\')/pkg/setup.exe" -hp
  [ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "[$locale] background install exit code $WINE_EXIT, expected 0"; }

  target=$(wine_path 'C:\JevE2E\演示程序')
  [ -d "$target" ] || wine_fail "[$locale] install directory missing: $target"
  diff -r "$work/payload" "$target" >&2 ||
    wine_fail "[$locale] installed files differ from the payload"
  after=$(kit_temp_entries)
  [ "$before" = "$after" ] ||
    wine_fail "[$locale] left in the temporary folder: $(comm -13 <(echo "$before") <(echo "$after"))"
  echo "ok: [$locale] background install ($package), $(find "$target" -type f | wc -l) files identical, temporary folder as before"
done
