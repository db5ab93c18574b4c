#!/usr/bin/env bash
# The installer's own icon and version information, and a signed package, under Wine. pack
# builds a project with package.icon (four sizes) and product texts; Debian's pefile reads the
# icon group, the version strings (Chinese Unicode table, Translation) and the numeric version
# back. The package is signed with a throw-away certificate (made here with openssl), verified
# with osslsigncode, installed and uninstalled; the uninstaller image in uninst.dat keeps icon
# and version and has its certificate entry cleared. Packing the signed package again warns
# that its signature is dropped and leaves none behind.
set -euo pipefail
source "$JEV_ROOT/tests/e2e/lib/wine.sh"
source "$JEV_ROOT/tests/e2e/programs/install_kit/package.sh"

wine_require
kit_require
py=/usr/bin/python3
"$py" -c 'import pefile' 2>/dev/null || wine_fail "python3-pefile missing (apt-get install python3-pefile)"
for tool in osslsigncode openssl convert; do
  command -v "$tool" >/dev/null || wine_fail "$tool missing (./run deps)"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/jev-signed.XXXXXX")
wine_remove_at_exit "$work"
wine_new_prefix signed_package

project=$work/project
mkdir -p "$project/payload/程序"
printf 'application\r\n' >"$project/payload/程序/主程序.txt"
convert -size 256x256 xc:'#2a6' -define icon:auto-resize=256,48,32,16 "$project/setup.ico" ||
  wine_fail "convert could not make the test icon"
cat >"$project/project.toml" <<'TOML'
[package]
payload = "payload"
icon = "setup.ico"
copyright = "© 2027 示例工作室"
[product]
name = "签名工具"
version = "2.1.3"
publisher = "示例工作室"
[install]
location = 'C:\签名工具'
mode = "background"
[switches]
background = "-hp"
[uninstaller]
create = true
mode = "background"
TOML
"$KIT_PACK" build "$project/project.toml" --image "$KIT_SETUP" -o "$work/setup.exe" >"$work/pack.out" 2>&1 ||
  { cat "$work/pack.out" >&2; wine_fail "pack build failed"; }
grep -q 'version info icon setup.ico (16, 32, 48 and 256 pixels); version 2.1.3.0' "$work/pack.out" ||
  { cat "$work/pack.out" >&2; wine_fail "no icon and version in the summary"; }

# check_identity FILE SKIP: the resources of the image at byte SKIP of FILE; prints the
# certificate directory entry.
check_identity() {
  "$py" - "$1" "$2" <<'PY'
import sys, pefile
data = open(sys.argv[1], 'rb').read()[int(sys.argv[2]):]
pe = pefile.PE(data=data)
def fail(message):
    sys.exit('identity: ' + message)
groups, icons, versions = [], {}, []
for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    for n in t.directory.entries:
        for l in n.directory.entries:
            blob = pe.get_data(l.data.struct.OffsetToData, l.data.struct.Size)
            if t.id == 14: groups.append(blob)
            if t.id == 3: icons[n.id] = blob
            if t.id == 16: versions.append(l.id)
if len(groups) != 1: fail('%d icon groups' % len(groups))
g = groups[0]
count = int.from_bytes(g[4:6], 'little')
sizes = sorted((g[6 + 14 * i] or 256) for i in range(count))
if sizes != [16, 32, 48, 256]: fail('icon sizes %s' % sizes)
for i in range(count):
    entry = g[6 + 14 * i:20 + 14 * i]
    ident = int.from_bytes(entry[12:14], 'little')
    if len(icons.get(ident, b'')) != int.from_bytes(entry[8:12], 'little'): fail('icon %d' % ident)
if versions != [0x804]: fail('version languages %s' % versions)
strings, translation = {}, None
for info in pe.FileInfo[0]:
    if info.Key == b'StringFileInfo':
        for table in info.StringTable:
            if table.LangID != b'080404b0': fail('string table %s' % table.LangID)
            strings = {k.decode(): v.decode() for k, v in table.entries.items()}
    if info.Key == b'VarFileInfo':
        translation = info.Var[0].entry.get(b'Translation')
want = {'ProductName': '签名工具', 'ProductVersion': '2.1.3', 'FileVersion': '2.1.3',
        'CompanyName': '示例工作室', 'FileDescription': '签名工具安装程序',
        'LegalCopyright': '© 2027 示例工作室'}
if strings != want: fail('strings %s' % strings)
if translation != '0x0804 0x04b0': fail('translation %s' % translation)
fixed = pe.VS_FIXEDFILEINFO[0]
if (fixed.FileVersionMS, fixed.FileVersionLS, fixed.ProductVersionMS, fixed.ProductVersionLS) != \
        (0x20001, 0x30000, 0x20001, 0x30000):
    fail('numeric version')
pe.relocate_image(0x50000000)  # the moved base relocations still parse
cert = pe.OPTIONAL_HEADER.DATA_DIRECTORY[4]
print(cert.VirtualAddress, cert.Size)
PY
}
check_identity "$work/setup.exe" 0 >/dev/null || wine_fail "the built package's resources"

# Signing, as the README says: a throw-away certificate, osslsigncode sign, verify.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" \
  -days 2 -subj "/CN=Jev Test Publisher" >/dev/null 2>&1 || wine_fail "openssl could not make a certificate"
osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -n "签名工具" -h sha256 \
  -in "$work/setup.exe" -out "$work/signed.exe" >"$work/sign.out" 2>&1 ||
  { cat "$work/sign.out" >&2; wine_fail "osslsigncode sign failed"; }
osslsigncode verify -CAfile "$work/cert.pem" -in "$work/signed.exe" >"$work/verify.out" 2>&1 ||
  { cat "$work/verify.out" >&2; wine_fail "the signed package does not verify"; }
[ "$(check_identity "$work/signed.exe" 0)" != "0 0" ] || wine_fail "the signed package has no certificate entry"

mkdir -p "$(wine_path 'C:\')/dist"
cp "$work/signed.exe" "$(wine_path 'C:\')/dist/setup.exe"
wine_run -l zh_CN.UTF-8 -t 180 "$(wine_path 'C:\')/dist/setup.exe" -hp
[ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "the signed package did not install (exit $WINE_EXIT)"; }
target=$(wine_path 'C:\签名工具')
[ "$(cat "$target/程序/主程序.txt")" = $'application\r' ] || wine_fail "the payload was not installed"
[ -f "$target/uninst.dat" ] || wine_fail "no uninst.dat"
# uninst.dat: 0x7B, then the image with icon and version, its certificate entry cleared.
[ "$(check_identity "$target/uninst.dat" 1)" = "0 0" ] ||
  wine_fail "the image in uninst.dat keeps a certificate entry"

wine_run -l zh_CN.UTF-8 -t 180 "$target/uninst.exe" -hp
[ "$WINE_EXIT" = 0 ] || { cat "$WINE_ERR" >&2; wine_fail "uninstall exit code $WINE_EXIT"; }
for f in 程序/主程序.txt uninst.exe uninst.dat; do
  [ ! -e "$target/$f" ] || wine_fail "left behind after the uninstall: $f"
done

# The signed package as the image of another build: a warning, no signature left.
"$KIT_PACK" build "$project/project.toml" --image "$work/signed.exe" -o "$work/again.exe" \
  >"$work/again.out" 2>"$work/again.err" || { cat "$work/again.err" >&2; wine_fail "repacking failed"; }
grep -q 'signed.exe is signed: packing changes the image, so its signature was removed' "$work/again.err" ||
  { cat "$work/again.err" >&2; wine_fail "no warning for a signed image"; }
[ "$(check_identity "$work/again.exe" 0)" = "0 0" ] || wine_fail "the repacked package keeps a certificate entry"
if osslsigncode verify -CAfile "$work/cert.pem" -in "$work/again.exe" >/dev/null 2>&1; then
  wine_fail "the repacked package still verifies"
fi
echo "signed package: icon and version read back, signed, verified, installed, uninstalled"
