#!/usr/bin/env bash
# Damaged and incomplete packages under Wine: one flipped byte in the tag section, a package cut
# after its tag or inside its payload, damaged configuration markers, no configuration section.
# A background install of each ends with exit code 4 (package damaged or incomplete) within
# seconds, writes nothing and leaves nothing in the temporary folder; before, a damaged tag left
# a bare window that never ended. With a damaged tag the configuration still decides which
# switch means background. The program image itself holds no section marker, so a bare copy of
# setup.exe is never taken for a damaged package.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
command -v python3 >/dev/null || wine_fail "python3 not found"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-damaged.XXXXXX")
wine_remove_at_exit "$work"

kit_payload "$work/payload"
kit_config "$work/config" '木鱼软件名称=坏包' '软件版本=1.0' '安装位置=C:\JevDamaged' '同意条款k=真'
kit_pack "$work/payload" "$work/config" "$work/good.exe"
kit_config "$work/config-own" '木鱼软件名称=坏包' '软件版本=1.0' '安装位置=C:\JevDamaged' \
  '同意条款k=真' '[安装包命令行]hp=/S'
kit_pack "$work/payload" "$work/config-own" "$work/own-switch.exe"

python3 - "$work" "$KIT_SETUP" <<'PY'
import sys
work, image = sys.argv[1], sys.argv[2]
gbk = lambda s: s.encode('gbk')
markers = [gbk('JEV-mark=配置包A'), gbk('JEV-mark=配置包B'), b'JEV-mark=7zipdataA',
           b'JEV-mark=7zipdataB', gbk('JEV-mark=配置包sA'), gbk('JEV-mark=配置包sB')]
bare = open(image, 'rb').read()
for m in markers:
    if m + b'\x01' in bare:
        sys.exit('the program image holds the section marker %r: a bare copy would look damaged' % m)

def variants(name):
    data = open(f'{work}/{name}.exe', 'rb').read()
    tag_start = data.index(markers[0] + b'\x01')
    tag_text = tag_start + len(markers[0]) + 1
    tag_end = data.index(markers[1] + b'\x01', tag_start)
    payload = data.index(markers[2] + b'\x01')
    payload_end = data.index(markers[3] + b'\x01', payload)
    config = data.rindex(markers[4] + b'\x01')
    config_end = data.rindex(markers[5] + b'\x01')
    def flip(at):
        b = bytearray(data)
        b[at] ^= 0x01
        return bytes(b)
    return {
        'tag-text': flip(tag_text + 4),
        'tag-start-marker': flip(tag_start + 2),
        'tag-end-marker': flip(tag_end + 5),
        'tag-end-byte': flip(tag_end + len(markers[1])),
        'cut-after-tag': data[:payload - 1],
        'cut-in-payload': data[:(payload + payload_end) // 2],
        'config-start-marker': flip(config + 3),
        'config-end-marker': flip(config_end + 1),
        'no-config': data[:config - 1],
    }

for name, data in variants('good').items():
    open(f'{work}/{name}.exe', 'wb').write(data)
open(f'{work}/own-tag-text.exe', 'wb').write(variants('own-switch')['tag-text'])
PY

# run_damaged LOCALE NAME ARGS...: C:\pkg\NAME.exe must end with 4 within 30 s, with nothing
# installed and nothing new in the temporary folder.
run_damaged() {
  local locale=$1 name=$2
  shift 2
  rm -rf "$(wine_path 'C:\')/JevDamaged"
  local before after
  before=$(kit_temp_entries)
  wine_run -l "$locale" -t 30 -w 'C:\pkg' "$(wine_path 'C:\pkg')/$name.exe" "$@"
  [ "$WINE_EXIT" != 124 ] || wine_fail "[$locale] $name $*: still running after 30 s"
  [ "$WINE_EXIT" = 4 ] || wine_fail "[$locale] $name $*: exit code $WINE_EXIT, expected 4"
  [ ! -e "$(wine_path 'C:\')/JevDamaged" ] ||
    wine_fail "[$locale] $name $*: written: $(ls -A "$(wine_path 'C:\')/JevDamaged")"
  after=$(kit_temp_entries)
  [ "$before" = "$after" ] ||
    wine_fail "[$locale] $name $*: left in the temporary folder: $(comm -13 <(echo "$before") <(echo "$after"))"
}

damaged=(tag-text tag-start-marker tag-end-marker tag-end-byte cut-after-tag cut-in-payload
  config-start-marker config-end-marker no-config)
for locale in C zh_CN.UTF-8; do
  wine_new_prefix "damaged-${locale%%.*}"
  mkdir -p "$(wine_path 'C:\')/pkg"
  cp "$work"/*.exe "$(wine_path 'C:\pkg')/"
  if [ "$locale" = C ]; then
    names=("${damaged[@]}")
  else
    names=(tag-text cut-after-tag)
  fi
  for name in "${names[@]}"; do run_damaged "$locale" "$name" -hp; done
  # The configuration names /S as the background switch: /S is a background run.
  run_damaged "$locale" own-tag-text /S
  # The intact package installs: the variants fail for what was done to them.
  wine_run -l "$locale" -t 120 -w 'C:\pkg' "$(wine_path 'C:\pkg')/good.exe" -hp
  [ "$WINE_EXIT" = 0 ] || wine_fail "[$locale] intact package: exit code $WINE_EXIT, expected 0"
  [ -f "$(wine_path 'C:\JevDamaged')/readme.txt" ] ||
    wine_fail "[$locale] intact package: readme.txt not installed"
  echo "ok: [$locale] ${names[*]} own-switch: exit code 4 at once, nothing written or left"
done
