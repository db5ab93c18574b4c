#!/usr/bin/env bash
# The 7z engine under Wine: the win64 build extracts archives made by 7zz (Chinese names, deep
# paths, empty files and directories, BCJ on executables, encrypted headers with a Chinese
# password, LZMA2 blocks decoded on several threads, BZip2 folders, PPMd) into C:\..., under
# both locales, and the result matches what 7zz extracts on Linux, modification times and the
# read-only attribute included.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"

wine_require
command -v 7zz >/dev/null || wine_fail "7zz is missing (apt-get install 7zip)"
wine_new_prefix archive_extract
exe=$(wine_program archive_extract)

src=$(mktemp -d "${TMPDIR:-/tmp}/jev-archive-src.XXXXXX")
wine_remove_at_exit "$src"
tree=$src/tree
mkdir -p "$tree/程序/数据" "$tree/空目录" "$tree/a/b/c/d/e/f/g/h"
head -c 300000 /dev/urandom | base64 >"$tree/程序/说明.txt"
cp "$exe" "$tree/程序/工具.exe"
head -c 50000 /dev/urandom >"$tree/程序/数据/随机.bin"
: >"$tree/空文件.txt"
echo deep >"$tree/a/b/c/d/e/f/g/h/deep.txt"
# Times come from the archive, also for a file that ends read-only.
touch -d '2001-02-03 04:05:06' "$tree/程序/说明.txt" "$tree/程序/数据/随机.bin"
chmod a-w "$tree/程序/数据/随机.bin"
(cd "$tree" && 7zz a -mx5 "$src/plain.7z" . >/dev/null)
(cd "$tree" && 7zz a -mx5 -mhe=on -p'中文密码' "$src/locked.7z" . >/dev/null)
# LZMA2 with a dictionary reset every MiB behind BCJ: the parts decode on the worker threads.
(cd "$tree" && 7zz a -m0=BCJ -m1=LZMA2:d=1m:c=1m -mmt=2 "$src/blocks.7z" . >/dev/null)
# PPMd at the highest order 7zz writes, with a small model that restarts, encrypted headers.
(cd "$tree" && 7zz a -m0=PPMd:o=32:mem=64k -mhe=on -psecret "$src/ppmd.7z" . >/dev/null)
mkdir -p "$(wine_path 'C:\')/pkg"
# BZip2 in 100 kB blocks behind BCJ, one folder a file: the folders decode on the worker threads.
(cd "$tree" && 7zz a -m0=BCJ -m1=BZip2:d=100k -ms=off "$src/bzip2.7z" . >/dev/null)
cp "$src/plain.7z" "$src/locked.7z" "$src/blocks.7z" "$src/bzip2.7z" "$src/ppmd.7z" "$(wine_path 'C:\')/pkg/"

# check_tree WINDOWS_DIR: the extracted tree equals the source tree, empty directory included.
check_tree() {
  local dir
  dir=$(wine_path "$1")
  diff -r "$tree" "$dir" >/dev/null || wine_fail "$1 differs from the archived tree"
  [ -d "$dir/空目录" ] || wine_fail "$1 lacks the empty directory"
  [ -f "$dir/空文件.txt" ] || wine_fail "$1 lacks the empty file"
  local name
  for name in 程序/说明.txt 程序/数据/随机.bin; do
    [ "$(stat -c %Y "$dir/$name")" = "$(stat -c %Y "$tree/$name")" ] ||
      wine_fail "$1: $name has not the archived modification time"
  done
  case $(stat -c %A "$dir/程序/数据/随机.bin") in
    -r-?r-?r-?) ;;
    *) wine_fail "$1: the read-only file is writable" ;;
  esac
}

for locale in C zh_CN.UTF-8; do
  out="C:\\out_${locale%%.*}"
  wine_run -l "$locale" "$exe" 'C:\pkg\plain.7z' "$out"
  wine_check '[ "$WINE_EXIT" = 0 ]' "extraction under $locale failed: $(cat "$WINE_OUT" "$WINE_ERR")"
  grep -q 'end=1' "$WINE_OUT" || wine_fail "no end report under $locale"
  check_tree "$out"
done

wine_run "$exe" 'C:\pkg\blocks.7z' 'C:\blocks'
wine_check '[ "$WINE_EXIT" = 0 ]' "extraction of LZMA2 blocks failed: $(cat "$WINE_OUT" "$WINE_ERR")"
check_tree 'C:\blocks'

wine_run "$exe" 'C:\pkg\bzip2.7z' 'C:\bzip2'
wine_check '[ "$WINE_EXIT" = 0 ]' "extraction of BZip2 failed: $(cat "$WINE_OUT" "$WINE_ERR")"
check_tree 'C:\bzip2'
wine_run "$exe" 'C:\pkg\ppmd.7z' 'C:\ppmd' '-psecret'
wine_check '[ "$WINE_EXIT" = 0 ]' "extraction of PPMd failed: $(cat "$WINE_OUT" "$WINE_ERR")"
check_tree 'C:\ppmd'

# Chinese password and destination: arguments reach the program in UTF-16 under zh_CN.
wine_run -l zh_CN.UTF-8 "$exe" 'C:\pkg\locked.7z' 'C:\中文目标' '-p中文密码'
wine_check '[ "$WINE_EXIT" = 0 ]' "encrypted extraction failed: $(cat "$WINE_OUT" "$WINE_ERR")"
check_tree 'C:\中文目标'

wine_run -l zh_CN.UTF-8 "$exe" 'C:\pkg\locked.7z' 'C:\wrong' '-pwrong'
wine_check '[ "$WINE_EXIT" = 1 ]' "a wrong password was not reported"
grep -q 'wrong password' "$WINE_OUT" || wine_fail "wrong password not named: $(cat "$WINE_OUT")"

echo "archive_extract: ok"
