#!/usr/bin/env bash
# The wizard under Wine on an Xvfb screen as a person uses it, with clicks and keys (xdotool):
# a click on the middle of the licence link opens the licence and leaves the agreement box as it
# was; Esc closes the licence view; Tab shows the focus and moves it (the screenshots are
# compared around and inside the focused control: the ring is drawn outside, the control's own
# pixels stay); Space ticks the focused box; Esc asks the close question; Enter on page 1
# installs; Alt+F4 on the finish page ends with 0. Then the demo package with its skin: the
# focus ring leaves the skin images untouched, and the close button on the finish page ends
# with 0. A failed install's three-line text fits its status label. Screenshots of every page
# with the focus shown go to build/e2e-shots/install_wizard_keys/.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require xvfb
kit_require
command -v xdotool >/dev/null || wine_fail "xdotool missing (install xdotool)"
command -v compare >/dev/null || wine_fail "compare missing (install imagemagick)"
shots=$JEV_ROOT/build/e2e-shots/install_wizard_keys
rm -rf "$shots"
mkdir -p "$shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-wizard-keys.XXXXXX")
wine_remove_at_exit "$work"
locale=zh_CN.UTF-8

kit_payload "$work/payload"
kit_config "$work/config" '木鱼软件名称=键盘测试' '软件版本=2.0' '安装位置=C:\JevKeys' \
  '安装后是否显示完成界面=真' '同意条款k=假' '[界面_可视]选择组件可视=真' '[ml]fb=e' \
  '[完成后选项_列表]次数=1' '[完成后选项_列表]标题1=查看说明' '[完成后选项_列表]可视1=真' \
  '[完成后选项_列表]选中1=假' '[完成后选项_列表]程序1=**%InstallPath%\readme.txt**'
licence=$(printf '许可协议：仅供测试。' | iconv -f UTF-8 -t GBK)
key=$(printf '自述文本_开始' | iconv -f UTF-8 -t GBK)
printf '%s\x01%s%send' "$key" "$licence" "$key" >>"$work/config/data.ini"
kit_pack "$work/payload" "$work/config" "$work/keys.exe"
# A direct install whose payload password is wrong: it fails with a three-line text.
(cd "$work/payload" && 7zz a -bd -y -pSECRET -mhe=off "$work/locked.7z" . >/dev/null) ||
  wine_fail "7zz could not make the encrypted payload"
kit_config "$work/config-wrong" '木鱼软件名称=失败测试' '软件版本=3.0' '安装位置=C:\JevFails' \
  '同意条款k=真' 'safe=WRONG'
kit_pack "$work/locked.7z" "$work/config-wrong" "$work/wrong.exe"
"$KIT_PACK" build "$JEV_ROOT/examples/demo/project.toml" --image "$KIT_SETUP" -o "$work/demo.exe" \
  >/dev/null || wine_fail "pack build of the demo failed"

wine_new_prefix keys
_wine_start_xvfb
export DISPLAY=$WINE_DISPLAY
mkdir -p "$(wine_path 'C:\')/pkg"
cp "$work/keys.exe" "$work/demo.exe" "$work/wrong.exe" "$(wine_path 'C:\')/pkg/"

# The window stands at (50, 50); controls of the page container are placed from its design
# origin (-5, 282). Screen positions below are absolute.
page_x() { echo $((50 - 5 + $1)); }
page_y() { echo $((50 + 282 + $1)); }
press() {
  xdotool key "$@"
  sleep 1.2
}
shot() { wine_screenshot "$shots/$1.png"; }
# Pixels that differ between two screenshots inside a rectangle: geometry as W x H + X + Y.
differing() {
  convert "$shots/$1.png" -crop "$3" +repage "$work/crop-a.png"
  convert "$shots/$2.png" -crop "$3" +repage "$work/crop-b.png"
  compare -metric AE "$work/crop-a.png" "$work/crop-b.png" null: 2>&1 | cut -d' ' -f1 || true
}
# A rectangle of the screen and the same one grown by 6 pixels on each side.
inside() { echo "$(($3 - 2))x$(($4 - 2))+$(($1 + 1))+$(($2 + 1))"; }
around() { echo "$(($3 + 12))x$(($4 + 12))+$(($1 - 6))+$(($2 - 6))"; }
colour_at() { convert "$shots/$1.png" -format "%[pixel:p{$2,$3}]" info:; }
# The focus ring shows round the rectangle (x y w h) in `after` and not in `before`, and leaves
# the control's own pixels as they were.
expect_ring() {
  local before=$1 after=$2 what=$3
  shift 3
  [ "$(differing "$before" "$after" "$(around "$@")")" -gt 20 ] ||
    wine_fail "no focus ring round $what ($after.png)"
  [ "$(differing "$before" "$after" "$(inside "$@")")" = 0 ] ||
    wine_fail "the focus ring paints over $what ($after.png)"
}

start_setup() {  # package, title pattern, args...
  local package=$1 title=$2
  shift 2
  rm -f "$work/exit"
  (
    wine_run -x -l "$locale" -t 150 "$(wine_path 'C:\')/pkg/$package" "$@"
    echo "$WINE_EXIT" >"$work/exit"
  ) &
  setup_job=$!
  wine_wait_window "$title" || true
}
windows_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
wait_setup() {
  wait "$setup_job" || true
  [ -f "$work/exit" ] || wine_fail "no exit code recorded"
  code=$(cat "$work/exit")
}
wait_for() {  # file: the last one an install writes
  local i
  for i in $(seq 1 60); do
    [ -e "$1" ] && break
    sleep 0.5
  done
  sleep 2
  [ -e "$1" ] || wine_fail "not installed: $1"
}

# ---- the kit package: licence not agreed
target=$(wine_path 'C:\')/JevKeys
install=(236 364 220 67)                            # 一_按钮_立即安装
box=(72 465 14 14)                                  # the mark of 一_选择框_许可协议
custom=(524 454 107 31)                             # 一_超级按钮EX1
start_setup keys.exe '2\.0'
shot 1-start
xdotool mousemove "$(page_x $((129 + 52)))" "$(page_y $((131 + 12)))" click 1  # the link's middle
sleep 1.5
shot 1-licence
[ "$(colour_at 1-licence 400 300)" = "$(colour_at 1-start 400 300)" ] &&
  wine_fail "the middle of the licence link did not open the licence (1-licence.png)"
press Escape
shot 1-licence-closed
[ "$(colour_at 1-licence-closed 400 300)" = "$(colour_at 1-start 400 300)" ] ||
  wine_fail "Esc did not close the licence view (1-licence-closed.png)"
[ "$(differing 1-start 1-licence-closed "$(inside "${box[@]}")")" = 0 ] ||
  wine_fail "opening the licence changed the agreement box"
echo "ok: the middle of the licence link opens the licence, the box stays; Esc closes the view"

# The click left the focus on the link; Tab moves it on, round to the install button.
press Tab
shot 1-focus-custom
expect_ring 1-start 1-focus-custom "the custom-install button" "${custom[@]}"
press Tab
shot 1-focus-install
expect_ring 1-start 1-focus-install "the install button" "${install[@]}"
[ "$(differing 1-start 1-focus-install "$(around "${custom[@]}")")" = 0 ] ||
  wine_fail "the ring did not leave the custom-install button (1-focus-install.png)"
press Return  # the box is not ticked: nothing may be installed
[ ! -e "$target" ] || wine_fail "Enter installed with the agreement box unticked"
press Tab
shot 1-focus-box
[ "$(differing 1-start 1-focus-box "$(around "${install[@]}")")" = 0 ] ||
  wine_fail "the ring did not leave the install button (1-focus-box.png)"
[ "$(differing 1-start 1-focus-box "$(around 70 458 160 18)")" -gt 20 ] ||
  wine_fail "Tab did not move the focus to the agreement box (1-focus-box.png)"
press space
shot 1-box-ticked
[ "$(differing 1-focus-box 1-box-ticked "$(inside "${box[@]}")")" -gt 20 ] ||
  wine_fail "Space did not tick the focused box (1-box-ticked.png)"
echo "ok: Tab shows and moves the focus, Space ticks the focused box"

press Tab
press Tab
press Return  # the focused custom-install button
shot 2-custom
press Tab
press Tab
shot 2-focus-browse
expect_ring 2-custom 2-focus-browse "the browse button" "$(page_x 495)" "$(page_y 48)" 78 28
before=$(windows_named '2\.0')
press Escape
shot 2-close-question
[ "$(windows_named '2\.0')" -gt "$before" ] || wine_fail "Esc did not ask the close question"
# The question's No button (否(&N)): under Wine the first Alt+N may only move the box's focus
# to it.
press alt+n
[ "$(windows_named '2\.0')" = "$before" ] || press alt+n
shot 2-answered-no
[ "$(windows_named '2\.0')" = "$before" ] || wine_fail "the close question did not go away"
[ ! -f "$work/exit" ] || wine_fail "answering No ended the program"
echo "ok: Esc asks the close question; No keeps the wizard"

press shift+Tab
press shift+Tab
shot 2-focus-back
press Return  # 返回: back to page 1, where nothing has the focus
shot 1-again
press Return  # the page's main button: install
for i in $(seq 1 60); do
  diff -r "$work/payload" "$target" >/dev/null 2>&1 && break
  sleep 0.5
done
sleep 2
diff -r "$work/payload" "$target" >&2 || wine_fail "the install differs from the payload"
shot 4-finish
press Tab
shot 4-focus-option
expect_ring 4-finish 4-focus-option "the finish option" 92 363 14 14  # its mark
press Tab
shot 4-focus-finish
expect_ring 4-finish 4-focus-finish "the finish button" "$(page_x 219)" "$(page_y 90)" 172 56
press alt+F4
shot 4-close-question
press Return  # 是: leave
wait_setup
[ "$code" = 0 ] || wine_fail "Alt+F4 on the finish page ended with $code, expected 0"
echo "ok: Enter on page 1 installs; Alt+F4 on the finish page ends with 0"

# ---- the demo package with its skin: licence agreed by default
start_setup demo.exe '1\.0'
shot demo-1-start
press Tab
shot demo-1-focus-install
expect_ring demo-1-start demo-1-focus-install "the skinned install button" "${install[@]}"
press Return
wait_for "$(wine_path 'C:\Program Files\演示程序')/uninst.exe"
shot demo-4-finish
press Tab
press Tab
press Tab
shot demo-4-focus-finish
expect_ring demo-4-finish demo-4-focus-finish "the skinned finish button" \
  "$(page_x 219)" "$(page_y 90)" 172 56
xdotool mousemove $((50 + 564 + 12)) $((50 + 9)) click 1  # the close button
sleep 1.5
shot demo-4-close-question
press Return
wait_setup
[ "$code" = 0 ] || wine_fail "the close button on the finish page ended with $code, expected 0"
echo "ok: the focus ring leaves the skin as it is; the close button on the finish page ends with 0"

# ---- the failure text in the status label: its first line is drawn inside the label (the
# error box stands in the middle of the screen, the label's left part stays in sight).
start_setup wrong.exe '3\.0' -jp
for i in $(seq 1 30); do
  [ "$(windows_named '3\.0')" -gt 1 ] && break
  sleep 0.5
done
sleep 1.5
shot 3-failure
dark=$(convert "$shots/3-failure.png" -crop 220x16+76+334 +repage -colorspace gray -threshold 60% \
  -negate -format '%[fx:mean]' info:)
awk -v d="$dark" 'BEGIN { exit !(d > 0.01) }' ||
  wine_fail "the first line of the failure text is not in the status label (3-failure.png)"
press Return
wait_setup
[ "$code" = 2 ] || wine_fail "the failed install ended with $code, expected 2"
echo "ok: the three-line failure text stands in the status label"
echo "screenshots: $shots"
