# Helpers of the install end-to-end tests (sourced after tests/e2e/lib/wine.sh): the host tools,
# the installer image, and packages built with tools/pack from a payload directory and a
# data.ini written in UTF-8 here and stored in GBK.
#
#   kit_require                 fails unless pack, 7zz and the win64 setup.exe are built
#   kit_payload DIR             writes the sample payload (Chinese names, a nested folder,
#                               an empty file, a 1 MiB binary) into DIR
#   kit_config DIR KEY=VALUE... writes DIR/data.ini: section 木鱼软件安装配置 with the given
#                               keys (UTF-8 names and values, converted to GBK); a key of the
#                               form [Section]key goes to that section
#   kit_jevreg CONFIG           writes CONFIG/JEVREG.db (stored packed) from the Python code on
#                               standard input, which sets `items` to a list of registry items
#                               (path, type, data, remove, name, view); gbk(text) is at hand
#   kit_pack PAYLOAD CONFIG OUT builds a package with tools/pack (PAYLOAD: directory or .7z)
#   kit_temp_entries            the entries of the prefix's temporary folder, sorted

JEV_HOST_BUILD=${JEV_HOST_BUILD:-$JEV_ROOT/build/host}
KIT_PACK=$JEV_HOST_BUILD/tools/pack/pack
KIT_SETUP=$JEV_WIN64_BUILD/src/app/setup.exe

kit_require() {
  [ -x "$KIT_PACK" ] || wine_fail "package builder not built: $KIT_PACK (./run build)"
  command -v 7zz >/dev/null || wine_fail "7zz not found (install the 7zip package)"
  [ -f "$KIT_SETUP" ] || wine_fail "setup.exe of the win64 build missing: $KIT_SETUP"
  command -v iconv >/dev/null || wine_fail "iconv not found"
}

kit_payload() {
  local dir=$1
  mkdir -p "$dir/程序/资料" "$dir/empty dir"
  printf 'hello from the demo\r\n' >"$dir/readme.txt"
  printf '主程序\n' >"$dir/程序/主程序.exe"
  printf '%s\n' '数据 data 1' >"$dir/程序/资料/数据.txt"
  : >"$dir/程序/空文件.dat"
  head -c 1048576 /dev/urandom >"$dir/程序/blob.bin"
}

kit_config() {
  local dir=$1
  shift
  mkdir -p "$dir"
  local main='木鱼软件安装配置' entry section key value
  declare -A sections=()
  local order=("$main")
  sections[$main]=""
  for entry in "$@"; do
    key=${entry%%=*}
    value=${entry#*=}
    section=$main
    if [[ $key == \[*\]* ]]; then
      section=${key#[}
      section=${section%%]*}
      key=${key#*]}
    fi
    if [ -z "${sections[$section]+set}" ]; then
      order+=("$section")
      sections[$section]=""
    fi
    sections[$section]+="$key=$value"$'\r\n'
  done
  {
    for section in "${order[@]}"; do
      printf '[%s]\r\n%s' "$section" "${sections[$section]}"
    done
  } | iconv -f UTF-8 -t GBK >"$dir/data.ini"
}

kit_jevreg() {
  local dir=$1 plain
  command -v python3 >/dev/null || wine_fail "python3 not found"
  plain=$(mktemp "${TMPDIR:-/tmp}/jev-jevreg.XXXXXX")
  python3 -c '
import sys
def gbk(text): return text.encode("gbk")
def record(key, value):
    return gbk(key) + b"\x01" + (value or b"\x01\x02\x03") + gbk(key) + b"end"
scope = {"gbk": gbk}
exec(sys.stdin.read(), scope)
items = scope["items"]
out = record("num", str(len(items)).encode())
for i, (path, kind, data, off, name, view) in enumerate(items, 1):
    n = str(i)
    out += record("REGpath" + n, gbk(path)) + record("REGtype" + n, gbk(kind))
    out += record("REGdata" + n, data) + record("REGoff" + n, gbk(off))
    out += record("REGname" + n, gbk(name)) + record("REGws" + n, gbk(view))
open(sys.argv[1], "wb").write(out)
' "$plain" || { rm -f "$plain"; wine_fail "registry items not written"; }
  "$KIT_PACK" store jevreg "$plain" "$dir/JEVREG.db" || { rm -f "$plain"; wine_fail "pack store jevreg failed"; }
  rm -f "$plain"
}

kit_pack() {
  "$KIT_PACK" build --image "$KIT_SETUP" --payload "$1" --config "$2" --key 4a4556 -o "$3" ||
    wine_fail "pack build failed for $3"
}

# kit_temp_entries: the names in the prefix's temporary folder (%TEMP% of the user), sorted, one
# a line; fails when the prefix has no such folder.
kit_temp_entries() {
  local dir
  dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 4 -type d -name Temp \
    ! -path '*/Public/*' 2>/dev/null | head -1)
  [ -n "$dir" ] || wine_fail "no temporary folder under $WINEPREFIX/drive_c/users"
  ls -A "$dir" | LC_ALL=C sort
}
