#!/usr/bin/env bash
# The wizard stays alive while a large payload extracts, under Wine on an Xvfb screen. A payload
# of incompressible and compressible data (made here, removed at the end) is installed by a
# click; during that one install, screenshots show page 3 with two different fillings of the
# progress bar (compared by the pixels of the bar) while the program still runs. A second
# install is closed during extraction: the close button brings up the close question, Yes
# ends the program with exit code 3, no file is left half written or under another name, and
# the temporary configuration is gone. Screenshots go to build/e2e-shots/install_progress/.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require xvfb
kit_require
command -v xdotool >/dev/null || wine_fail "xdotool missing (install xdotool)"
command -v base64 >/dev/null || wine_fail "base64 missing (coreutils)"
shots=$JEV_ROOT/build/e2e-shots/install_progress
rm -rf "$shots"
mkdir -p "$shots"
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-install-progress.XXXXXX")
wine_remove_at_exit "$work"

# Random bytes are stored almost as they are (fast to extract); random text in base64
# compresses to three quarters and decodes slowly, byte by byte. Together they take a few
# seconds to extract, longer on a busy machine. Compressed on one thread, the archive is one
# LZMA2 stream without dictionary resets, which no extraction can share among threads.
mkdir -p "$work/payload/data"
head -c $((32 << 20)) /dev/urandom >"$work/payload/data/random.bin"
head -c $((48 << 20)) /dev/urandom | base64 -w 76 >"$work/payload/data/text.log"
printf 'small file\r\n' >"$work/payload/readme.txt"
(cd "$work/payload" && 7zz a -t7z -mx1 -mmt=1 -bd -y "$work/payload.7z" ./* >/dev/null) ||
  wine_fail "7zz could not compress the payload"
kit_config "$work/config" '木鱼软件名称=进度测试' '软件版本=2.0' '安装位置=C:\JevProgress' \
  '安装后是否显示完成界面=真' '同意条款k=真'
kit_pack "$work/payload.7z" "$work/config" "$work/setup.exe"
rm -f "$work/payload.7z"

# Window at (50, 50); controls of the page container are placed from its design origin
# (-5, 282).
page_x() { echo $((50 - 5 + $1)); }
page_y() { echo $((50 + 282 + $1)); }
# The progress bar 三_进度条: 537 x 14 at (31, 68) in the page container.
bar_geometry="537x1+$(page_x 31)+$(page_y $((68 + 7)))"
# The close button 图片按钮EX1: 25 x 18 at (564, 0) of the window.
close_x=$((50 + 564 + 12))
close_y=$((50 + 9))

click() { DISPLAY=$WINE_DISPLAY xdotool mousemove "$1" "$2" click 1; }

# Pixels of the bar's middle row drawn in the bar colour (#2B7CE9): how far the bar is filled.
bar_fill() {
  convert "$1" -crop "$bar_geometry" +repage txt:- | grep -ci '#2B7CE9' || true
}

windows_named() {
  DISPLAY=$WINE_DISPLAY xdotool search --onlyvisible --name '2\.0' 2>/dev/null | wc -l
}

start_setup() {
  rm -f "$work/exit"
  (
    wine_run -x -l zh_CN.UTF-8 -t 1200 "$(wine_path 'C:\')/pkg/setup.exe"
    echo "$WINE_EXIT" >"$work/exit"
  ) &
  setup_job=$!
  local i
  for i in $(seq 1 240); do
    [ "$(windows_named)" -ge 1 ] && break
    [ -f "$work/exit" ] && wine_fail "setup ended before its window showed"
    sleep 0.5
  done
  [ "$(windows_named)" -ge 1 ] || wine_fail "the wizard window did not show"
  sleep 2
}

wait_setup() {
  wait "$setup_job" || true
  [ -f "$work/exit" ] || wine_fail "no exit code recorded"
  code=$(cat "$work/exit")
}

# Takes screenshots every half second until one shows the bar partly filled; its name and fill
# go to `shot` and `fill`.
shoot_until_filling() {  # name prefix, minimum fill
  local prefix=$1 minimum=$2 i
  for i in $(seq 1 200); do
    shot=$shots/$prefix-$i.png
    wine_screenshot "$shot"
    fill=$(bar_fill "$shot")
    if [ "$fill" -gt "$minimum" ] && [ "$fill" -lt 530 ]; then return 0; fi
    [ -f "$work/exit" ] && wine_fail "setup ended (code $(cat "$work/exit")) before the bar moved past $minimum (last screen: $shot)"
    rm -f "$shot"
    sleep 0.5
  done
  wine_screenshot "$shots/$prefix-timeout.png"
  wine_fail "the progress bar did not move past $minimum pixels (screen: $shots/$prefix-timeout.png)"
}

wine_new_prefix progress
_wine_start_xvfb
mkdir -p "$(wine_path 'C:\')/pkg"
cp "$work/setup.exe" "$(wine_path 'C:\')/pkg/"
target=$(wine_path 'C:\')/JevProgress

# 1. One install, two moments of page 3.
start_setup
click "$(page_x $((191 + 110)))" "$(page_y $((32 + 33)))" # install now
shoot_until_filling first 0
first=$shot first_fill=$fill
# At once, every half second: the whole extraction takes a few seconds, and a fixed pause here
# could leave the bar already full at the next look.
shoot_until_filling second "$first_fill"
second=$shot second_fill=$fill
[ -f "$work/exit" ] && wine_fail "setup ended during the screenshots"
mv "$first" "$shots/page3-first.png"
mv "$second" "$shots/page3-second.png"
echo "bar filled $first_fill then $second_fill of 537 pixels"
[ "$(windows_named)" -ge 1 ] || wine_fail "the window is gone during extraction"
# The install is complete when every byte is there (a cheap test before the one diff).
payload_bytes=$(find "$work/payload" -type f -printf '%s\n' | awk '{n += $1} END {print n}')
for i in $(seq 1 1200); do
  [ "$(find "$target" -type f -printf '%s\n' | awk '{n += $1} END {print n}')" = "$payload_bytes" ] &&
    break
  [ -f "$work/exit" ] && break
  sleep 0.5
done
sleep 3
wine_screenshot "$shots/page4-finish.png"
diff -r "$work/payload" "$target" >&2 || wine_fail "the install differs from the payload"
click "$(page_x $((219 + 86)))" "$(page_y $((90 + 28)))" # finish
wait_setup
[ "$code" = 0 ] || wine_fail "the install ended with exit code $code, expected 0"
echo "ok: page 3 showed the bar at $first_fill and $second_fill pixels during one install"

# 2. Closing during extraction.
rm -rf "$target"
temp_dir=$(dirname "$(wine_path 'C:\users')")/users
before=$(find "$temp_dir" -path '*/Temp/*' -maxdepth 3 -name '*.tmp' | sort)
start_setup
click "$(page_x $((191 + 110)))" "$(page_y $((32 + 33)))"
shoot_until_filling closing 0
mv "$shot" "$shots/close-before.png"
click "$close_x" "$close_y"
for i in $(seq 1 60); do
  [ "$(windows_named)" -ge 2 ] && break
  sleep 0.5
done
[ "$(windows_named)" -ge 2 ] || wine_fail "the close question did not show during extraction"
wine_screenshot "$shots/close-question.png"
# Yes is the left one of the two buttons centred at the bottom of the question's box.
question=$(DISPLAY=$WINE_DISPLAY xdotool search --onlyvisible --name '2\.0' | tail -1)
eval "$(DISPLAY=$WINE_DISPLAY xdotool getwindowgeometry --shell "$question")"
click $((X + WIDTH / 2 - 35)) $((Y + HEIGHT - 22))
wait_setup
[ "$code" = 3 ] || wine_fail "closing during extraction ended with exit code $code, expected 3"
# Every file there is whole and has its own name.
if [ -d "$target" ]; then
  while IFS= read -r -d '' file; do
    rel=${file#"$target"/}
    [ -f "$work/payload/$rel" ] || wine_fail "a file that is not in the payload was left: $rel"
    cmp -s "$file" "$work/payload/$rel" || wine_fail "a half-written file was left: $rel"
  done < <(find "$target" -type f -print0)
fi
after=$(find "$temp_dir" -path '*/Temp/*' -maxdepth 3 -name '*.tmp' | sort)
[ "$before" = "$after" ] ||
  wine_fail "temporary configuration left behind: $(comm -13 <(echo "$before") <(echo "$after"))"
echo "ok: the close question during extraction ended with exit code 3, no half file"
echo "screenshots: $shots"
