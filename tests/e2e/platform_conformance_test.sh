#!/usr/bin/env bash
# The Windows platform backend under Wine, once per locale (C and zh_CN.UTF-8): the program
# platform_conformance checks files, registry, system facts, processes, links and modules from
# inside; this script prepares a file with a Chinese name first and checks afterwards, from
# Linux, the files it left (UTF-8 names under drive_c) and its registry values in both views.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"

wine_require
exe=$(wine_program platform_conformance)

check_from_linux() {
  local locale=$1
  local base dir
  base=$(wine_path 'C:\jev_conformance')
  dir="$base/中文目录"
  wine_check '[ -d "$dir" ]' "[$locale] directory 中文目录 under drive_c"
  wine_check '[ "$(cat "$dir/文件.txt" | iconv -f GBK -t UTF-8)" = "jev conformance 中文" ]' \
    "[$locale] 文件.txt holds the GBK text"
  wine_check '[ -f "$dir/改名.txt" ] && [ ! -e "$dir/副本.txt" ]' "[$locale] renamed copy"
  wine_check '[ "$(stat -c %Y "$dir/改名.txt")" = 1577836800 ]' "[$locale] file time set"
  wine_check '[ "$(cat "$base/乗.txt")" = 5c ]' "[$locale] name with a 0x5C trail byte"
  wine_check '[ "$(head -c 4 "$base/快捷方式.lnk" | od -An -tx1 | tr -d " ")" = 4c000000 ]' \
    "[$locale] 快捷方式.lnk is a shell link"

  wine_check '[ "$(wine_reg_get "HKCU\Software\JevConformance\中文键" "名称")" = 值 ]' \
    "[$locale] Chinese registry value (user.reg)"
  wine_check '[ "$(wine_reg_get "HKLM\Software\JevConformance" view)" = 64 ]' \
    "[$locale] 64-bit view value in HKLM\\Software"
  wine_check '[ "$(wine_reg_get "HKLM\Software\Wow6432Node\JevConformance" view)" = 32 ]' \
    "[$locale] 32-bit view value in HKLM\\Software\\Wow6432Node"
  wine_check '[ "$(wine_reg_query -v 64 "HKLM\Software\JevConformance" view)" = 64 ]' \
    "[$locale] reg query of the 64-bit view"
  wine_check '[ "$(wine_reg_query -v 32 "HKLM\Software\JevConformance" view)" = 32 ]' \
    "[$locale] reg query of the 32-bit view"
  wine_check '[ "$(wine_reg_get "HKCU\Software\JevConformance\中文键" count)" = 42 ]' \
    "[$locale] dword value"
  wine_check '! wine_reg_key_exists "HKCU\Software\JevConformance\Temp"' \
    "[$locale] deleted key is gone"
}

for locale in C zh_CN.UTF-8; do
  echo "-- locale $locale"
  wine_new_prefix "conformance-${locale%%.*}"
  mkdir -p "$(wine_path 'C:\jev_conformance')"
  printf 'from linux' >"$(wine_path 'C:\jev_conformance')/来自Linux.txt"
  wine_run -l "$locale" "$exe" arg-one
  cat "$WINE_OUT"
  if [ "$WINE_EXIT" != 0 ]; then
    cat "$WINE_ERR" >&2
    wine_fail "[$locale] platform_conformance.exe exited with $WINE_EXIT"
  fi
  check_from_linux "$locale"
  echo "-- locale $locale: all checks passed"
done
