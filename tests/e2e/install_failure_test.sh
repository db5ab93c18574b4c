#!/usr/bin/env bash
# Failed background installs under Wine: a payload whose password differs from the configured
# one ends with exit code 2 (installation failed) and leaves the files of an earlier
# installation as they were (no half-written or temporary file beside them), a package whose
# payload was cut short ends with exit code 4 (package damaged) before anything is written;
# neither claims success.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-install-failure.XXXXXX")
trap 'rm -rf "$work"' EXIT

kit_payload "$work/payload"
(cd "$work/payload" && 7zz a -bd -y -pSECRET -mhe=off "$work/locked.7z" . >/dev/null) ||
  wine_fail "7zz could not make the encrypted payload"
kit_config "$work/config" '木鱼软件名称=坏包' '软件版本=1.0' '安装位置=C:\JevBad' \
  '同意条款k=真' 'safe=WRONG'
kit_pack "$work/locked.7z" "$work/config" "$work/wrong-password.exe"
kit_config "$work/config-ok" '木鱼软件名称=坏包' '软件版本=1.0' '安装位置=C:\JevBad' '同意条款k=真'
kit_pack "$work/payload" "$work/config-ok" "$work/good.exe"

# Cut 64 KiB out of the middle of the payload section, keeping the configuration at the end:
# the payload's headers now point past its data.
python3 - "$work/good.exe" "$work/damaged.exe" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
start = data.index(b'JEV-mark=7zipdataA\x01') + len(b'JEV-mark=7zipdataA\x01')
end = data.index(b'JEV-mark=7zipdataB\x01', start)
middle = (start + end) // 2
open(sys.argv[2], 'wb').write(data[:middle] + data[middle + 65536:])
PY

for locale in C zh_CN.UTF-8; do
  wine_new_prefix "failure-${locale%%.*}"
  dir=$(wine_path 'C:\')/pkg
  mkdir -p "$dir"
  cp "$work/wrong-password.exe" "$work/damaged.exe" "$dir/"

  # An earlier installation: two of the payload's files with other contents.
  earlier=$(wine_path 'C:\JevBad')
  mkdir -p "$earlier/程序"
  printf 'earlier readme' >"$earlier/readme.txt"
  head -c 300000 /dev/zero >"$earlier/程序/blob.bin"
  wine_run -l "$locale" -t 180 "$dir/wrong-password.exe" -hp
  [ "$WINE_EXIT" = 2 ] || wine_fail "[$locale] wrong password: exit code $WINE_EXIT, expected 2"
  [ "$(cat "$earlier/readme.txt")" = 'earlier readme' ] &&
    cmp -s "$earlier/程序/blob.bin" <(head -c 300000 /dev/zero) ||
    wine_fail "[$locale] wrong password: the earlier installed files were changed"
  # Files without data (the payload's empty file) have nothing to check and may be made.
  left=$(cd "$earlier" && find . -type f ! -empty | sort | tr '\n' ' ')
  [ "$left" = './readme.txt ./程序/blob.bin ' ] ||
    wine_fail "[$locale] wrong password: files besides the earlier ones: $left"
  [ -z "$(find "$earlier" -name '~jx*')" ] ||
    wine_fail "[$locale] wrong password: a temporary file was left"

  rm -rf "$(wine_path 'C:\JevBad')"
  wine_run -l "$locale" -t 180 "$dir/damaged.exe" -hp
  [ "$WINE_EXIT" = 4 ] || wine_fail "[$locale] damaged payload: exit code $WINE_EXIT, expected 4"
  if [ -d "$(wine_path 'C:\JevBad')" ] && [ -n "$(ls -A "$(wine_path 'C:\JevBad')")" ]; then
    wine_fail "[$locale] damaged payload: files were written before the check"
  fi
  echo "ok: [$locale] wrong password exit 2 with the earlier files kept, damaged payload exit 4"
done
