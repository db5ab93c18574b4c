#!/usr/bin/env bash
# Failed and refused background installs under Wine. A payload whose password differs from the
# configured one ends with exit code 2 (installation failed) and leaves the files of an earlier
# installation as they were (no half-written or temporary file beside them); a package whose
# payload was cut short, whose configuration section is damaged or whose split volumes are
# missing ends with exit code 4 (package damaged) before anything is written; a licence not
# agreed to and a relative install directory on the path switch end with exit code 5 (cannot
# start), nothing written. None claims success, none waits for a click, and after each the
# temporary folder holds nothing this run made (the unpacked configuration holds the payload
# password in clear).
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-install-failure.XXXXXX")
wine_remove_at_exit "$work"

kit_payload "$work/payload"
(cd "$work/payload" && 7zz a -bd -y -pSECRET -mhe=off "$work/locked.7z" . >/dev/null) ||
  wine_fail "7zz could not make the encrypted payload"
kit_config "$work/config" '木鱼软件名称=坏包' '软件版本=1.0' '安装位置=C:\JevBad' \
  '同意条款k=真' 'safe=WRONG'
kit_pack "$work/locked.7z" "$work/config" "$work/wrong-password.exe"
kit_config "$work/config-ok" '木鱼软件名称=坏包' '软件版本=1.0' '安装位置=C:\JevBad' \
  '同意条款k=真' '[安装包命令行]p=-path'
kit_pack "$work/payload" "$work/config-ok" "$work/good.exe"
# A licence text (the read-me record) and the agreement box unticked by default.
kit_config "$work/config-licence" '木鱼软件名称=坏包' '软件版本=1.0' '安装位置=C:\JevBad' \
  '同意条款k=假'
printf '自述文本_开始\001Terms of use自述文本_开始end' | iconv -f UTF-8 -t GBK \
  >>"$work/config-licence/data.ini"
kit_pack "$work/payload" "$work/config-licence" "$work/not-agreed.exe"
# Two volumes 坏包.001 and 坏包.002 that are not beside the package.
kit_config "$work/config-volumes" '木鱼软件名称=坏包' '软件版本=1.0' '安装位置=C:\JevBad' \
  '同意条款k=真' '压缩分卷数=2'
kit_pack "$work/payload" "$work/config-volumes" "$work/no-volumes.exe"

python3 - "$work/good.exe" "$work" <<'PY'
import sys
good, work = sys.argv[1], sys.argv[2]
data = open(good, 'rb').read()
# Cut 64 KiB out of the middle of the payload section, keeping the configuration at the end:
# the payload's headers now point past its data.
start = data.index(b'JEV-mark=7zipdataA\x01') + len(b'JEV-mark=7zipdataA\x01')
end = data.index(b'JEV-mark=7zipdataB\x01', start)
middle = (start + end) // 2
open(work + '/damaged.exe', 'wb').write(data[:middle] + data[middle + 65536:])
# Overwrite the end of the configuration archive (its encrypted header) with other bytes.
config_end = data.rindex('JEV-mark=配置包sB'.encode('gbk') + b'\x01')
spoilt = bytearray(data)
for i in range(config_end - 48, config_end - 16):
    spoilt[i] ^= 0x5A
open(work + '/bad-config.exe', 'wb').write(bytes(spoilt))
PY

# run_refused LOCALE NAME CODE ARGS...: runs C:\pkg\NAME.exe, expects exit code CODE and no new
# entry in the temporary folder; for codes 4 and 5 also nothing in C:\JevBad (a failed install,
# code 2, keeps the folders made before the failure).
run_refused() {
  local locale=$1 name=$2 code=$3
  shift 3
  rm -rf "$(wine_path 'C:\JevBad')"
  local before after
  before=$(kit_temp_entries)
  wine_run -l "$locale" -t 120 -w 'C:\work' "$(wine_path 'C:\pkg')/$name.exe" "$@"
  [ "$WINE_EXIT" = "$code" ] ||
    wine_fail "[$locale] $name $*: exit code $WINE_EXIT, expected $code"
  if [ "$code" != 2 ] && [ -d "$(wine_path 'C:\JevBad')" ] &&
    [ -n "$(ls -A "$(wine_path 'C:\JevBad')")" ]; then
    wine_fail "[$locale] $name $*: files were written: $(ls -A "$(wine_path 'C:\JevBad')")"
  fi
  after=$(kit_temp_entries)
  [ "$before" = "$after" ] ||
    wine_fail "[$locale] $name $*: left in the temporary folder: $(comm -13 <(echo "$before") <(echo "$after"))"
}

for locale in C zh_CN.UTF-8; do
  wine_new_prefix "failure-${locale%%.*}"
  mkdir -p "$(wine_path 'C:\')/pkg" "$(wine_path 'C:\')/work"
  cp "$work/wrong-password.exe" "$work/damaged.exe" "$work/bad-config.exe" "$work/good.exe" \
    "$work/not-agreed.exe" "$work/no-volumes.exe" "$(wine_path 'C:\pkg')/"

  # An earlier installation: two of the payload's files with other contents.
  earlier=$(wine_path 'C:\JevBad')
  rm -rf "$earlier"
  mkdir -p "$earlier/程序"
  printf 'earlier readme' >"$earlier/readme.txt"
  head -c 300000 /dev/zero >"$earlier/程序/blob.bin"
  before=$(kit_temp_entries)
  wine_run -l "$locale" -t 180 -w 'C:\work' "$(wine_path 'C:\pkg')/wrong-password.exe" -hp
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
  after=$(kit_temp_entries)
  [ "$before" = "$after" ] ||
    wine_fail "[$locale] wrong password: left in the temporary folder: $(comm -13 <(echo "$before") <(echo "$after"))"

  run_refused "$locale" damaged 4 -hp
  run_refused "$locale" bad-config 4 -hp
  # A directory without a drive would be made below the current directory.
  run_refused "$locale" good 5 -hp '-pathrel\目录'
  [ -z "$(ls -A "$(wine_path 'C:\work')")" ] ||
    wine_fail "[$locale] relative path: written below the current directory: $(ls -A "$(wine_path 'C:\work')")"
  if [ "$locale" = C ]; then
    run_refused "$locale" not-agreed 5 -hp
    run_refused "$locale" no-volumes 4 -hp
  fi
  echo "ok: [$locale] wrong password 2 (earlier files kept), damaged payload 4," \
    "damaged configuration 4," \
    "relative path 5$([ "$locale" = C ] && echo ", licence not agreed 5, missing volume 4");" \
    "nothing written or left"
done
