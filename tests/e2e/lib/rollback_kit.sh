# Helpers of the Wine tests of the install's transaction (sourced after wine.sh and the install
# kit): packages of two versions of one product with an uninstaller, a registry item and a
# shortcut, and a listing of a folder that tells two states apart by names and bytes.
#
#   rb_package VERSION BLOB_KIB OUT [TARGET] [STORED] [KEY=VALUE...]
#                                  a package of product 回滚测试 VERSION
#                                  whose payload holds texts naming the version and a random
#                                  blob of BLOB_KIB KiB, installing into TARGET (default
#                                  C:\JevRollback); STORED=stored keeps the payload
#                                  uncompressed (quick to make and to unpack when large);
#                                  KEY=VALUE settings are added to its configuration
#   rb_tree DIR                    every entry below DIR with the SHA-256 of each file, sorted
#   rb_registry                    the registry values the packages write, one per line
#   rb_spoil_payload PKG OUT       PKG with one byte of its payload's packed data flipped halfway

RB_PRODUCT=回滚测试
RB_ENTRY_KEY="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$RB_PRODUCT"

rb_package() {
  local version=$1 blob_kib=$2 out=$3 target=${4:-'C:\JevRollback'} stored=${5:-}
  shift $(($# < 5 ? $# : 5))
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/jev-rb-package.XXXXXX")
  mkdir -p "$dir/payload/程序/资料"
  printf 'version %s\r\n' "$version" >"$dir/payload/readme.txt"
  printf '主程序 %s\n' "$version" >"$dir/payload/程序/主程序.exe"
  printf '数据 %s\n' "$version" >"$dir/payload/程序/资料/数据.txt"
  printf 'only in %s\n' "$version" >"$dir/payload/程序/$version.txt"
  head -c "$((blob_kib * 1024))" /dev/urandom >"$dir/payload/程序/blob.bin"
  kit_config "$dir/config" "木鱼软件名称=$RB_PRODUCT" "软件版本=$version" '公司名称=示例' \
    '包内的程序名=程序\主程序.exe' "安装位置=$target" '同意条款k=真' '是否生成卸载程序=1' \
    '[安装包命令行]hp=-hp' '[安装包命令行]p=/D=' \
    '[新建快捷方式参数]欲运行的次数=1' \
    '[新建快捷方式参数]参数快捷方式名1=回滚' \
    '[新建快捷方式参数]参数文件名1=程序\主程序.exe' \
    '[新建快捷方式参数]参数生成位置1=C:\JevRollbackLinks' \
    '[新建快捷方式参数]参数是否卸载1=真' "$@"
  kit_jevreg "$dir/config" <<PY
items = [
    ('HKEY_CURRENT_USER\\\\Software\\\\JevRollback', 'REG_SZ', b'$version', '真', 'Version', ''),
    ('HKEY_CURRENT_USER\\\\Software\\\\JevRollback\\\\v$version', 'REG_SZ', b'x', '真', 'Made', ''),
]
PY
  local payload=$dir/payload
  if [ "$stored" = stored ]; then
    (cd "$dir/payload" && 7zz a -t7z -mx0 -bd -y "$dir/payload.7z" . >/dev/null) ||
      wine_fail "7zz could not store the payload"
    payload=$dir/payload.7z
  fi
  kit_pack "$payload" "$dir/config" "$out"
  rm -rf "$dir"
}

rb_tree() {
  local dir=$1
  [ -d "$dir" ] || { echo "(none)"; return 0; }
  (cd "$dir" && find . -mindepth 1 -printf '%y %p\n' | LC_ALL=C sort | while read -r kind path; do
    if [ "$kind" = f ]; then echo "$path $(sha256sum <"$path" | cut -c1-16)"; else echo "$path/"; fi
  done)
}

rb_registry() {
  local name
  for name in DisplayName DisplayVersion UninstallString InstallLocation; do
    echo "entry $name=$(wine_reg_get "$RB_ENTRY_KEY" "$name" || echo '(none)')"
  done
  echo "item Version=$(wine_reg_get 'HKCU\Software\JevRollback' Version || echo '(none)')"
  local v
  for v in 1.0 2.0; do
    if wine_reg_key_exists "HKCU\\Software\\JevRollback\\v$v"; then echo "key v$v"; fi
  done
}

rb_spoil_payload() {
  python3 - "$1" "$2" <<'PY' || wine_fail "could not spoil the payload of $1"
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
start = data.index(b'JEV-mark=7zipdataA\x01') + len(b'JEV-mark=7zipdataA\x01')
archive = start + data[start:start + 2].find(b'7z')  # the archive may start one byte in
packed_end = archive + 32 + struct.unpack('<Q', data[archive + 12:archive + 20])[0]
at = (archive + 32 + packed_end) // 2
data[at] ^= 0x5A
open(sys.argv[2], 'wb').write(bytes(data))
PY
}
