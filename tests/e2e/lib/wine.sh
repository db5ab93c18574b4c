# Shared harness of the Wine end-to-end tests: a clean Wine prefix per test, copied from one
# template that is built once and cached, running the win64 programs under a chosen locale and
# an optional virtual screen, and reading files and registry values back from Linux.
#
# Use from a test script (run by `./run e2e` with JEV_ROOT set):
#
#   source "$JEV_ROOT/tests/e2e/lib/wine.sh"
#   wine_require [xvfb]              fail at once when wine64 (or Xvfb) or the zh_CN.UTF-8
#                                    locale is missing; tests never pass silently
#   wine_new_prefix [name]           fresh prefix (copy of the template) for this test; sets and
#                                    exports WINEPREFIX and an isolated HOME. Removed, with its
#                                    wineserver and any Xvfb, when the script exits
#                                    (keep them with JEV_E2E_KEEP=1)
#   wine_program name                prints the path of tests/e2e/programs/<name>/<name>.exe of
#                                    the win64 build ($JEV_WIN64_BUILD, default build/win64);
#                                    fails when it was not built
#   wine_run [-l locale] [-x] [-t seconds] [-i file] [-w dir] prog.exe [args...]
#                                    runs a Windows program: -l C (default) or zh_CN.UTF-8.
#                                    C is the plain English locale; Wine gets it as C.UTF-8,
#                                    because under a pure ASCII locale Wine cannot store any
#                                    non-ASCII file name on the Linux side (POSIX gives that);
#                                    -x on an Xvfb screen (started on a free display once per
#                                    script, in WINE_DISPLAY); -t time limit (default 120);
#                                    -i stdin file; -w Windows working directory. Always
#                                    returns 0; results in WINE_EXIT (exit code, 124 on time
#                                    out), WINE_OUT and WINE_ERR (files holding stdout and
#                                    stderr). Waits for the prefix's wineserver afterwards, so
#                                    files and system.reg/user.reg are complete.
#   wine_path 'C:\A\b.txt'           the Linux path of a Windows path in the prefix; existing
#                                    names are matched without case
#   wine_windows_path /linux/path    the Windows path of a Linux path (Z:\...)
#   wine_reg_query [-l locale] [-v 32|64] KEY NAME
#                                    data of one value via `reg query` (Wine's texts are in
#                                    the locale's code page: use it for ASCII data); status 1
#                                    when missing. KEY like 'HKLM\Software\X'; NAME "" for the
#                                    default value
#   wine_reg_get KEY NAME            data of one value read from system.reg / user.reg, texts
#                                    as UTF-8, dword as decimal, other types as Wine stores them
#                                    ("hex:01,02"); status 1 when missing. For the 32-bit view of
#                                    HKLM\Software name 'HKLM\Software\Wow6432Node\...'
#   wine_reg_key_exists KEY          status 0 when the key is in system.reg / user.reg
#   wine_fail message...             prints "FAIL: message" (and what the last wine_run
#                                    printed to stderr) and exits 1
#   wine_check condition message...  wine_fail with the message unless `condition` (a command
#                                    string run with eval) succeeds
#   wine_screenshot file.png         screenshot of the Xvfb screen (needs -x runs)
#   wine_wait_painted [seconds]      waits (default up to 30 s) until the Xvfb screen shows more
#                                    than one colour and two looks 0.5 s apart are the same
#   wine_wait_window PATTERN         waits up to 30 s for a shown window whose name matches
#                                    PATTERN, then until the screen is painted; status 1 when
#                                    no such window came up
#
# Environment: every Wine call gets WINEDEBUG=-all,err+all (only Wine's own errors, which
# wine_fail shows for the last run) and
# WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=" (no menu entries, no Mono/Gecko
# dialogs). The template lives in build/wine-template and is rebuilt when the Wine version
# changes.

# Debian's Wine comes without its preloader, so nothing keeps Linux from starting the loader's
# heap (brk) anywhere in the gigabyte above the loader (0x7d000000), and now and then it lands
# on the page Wine maps at 0x7ffe0000: that process dies at once ("failed to map the shared
# user data", c0000018), and a program that starts another one sees CreateProcess fail (seen
# once in about 2,000 uninstalls). Without randomisation the heap starts right behind the
# loader, 47 MB below that page. So the script that sources this file runs once more under
# setarch -R, which every process it starts inherits (wineserver and Wine's own included).
# (Sourced from an interactive shell, nothing is run again.)
if [ "${JEV_WINE_FIXED_LAYOUT:-}" != 1 ] && [ -f "$0" ]; then
  command -v setarch >/dev/null || {
    echo "FAIL: setarch not found (install util-linux)" >&2
    exit 1
  }
  export JEV_WINE_FIXED_LAYOUT=1
  exec setarch "$(uname -m)" -R bash "$0" "$@"
fi

WINE64=${WINE64:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
export WINEDEBUG=-all,err+all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml="
: "${JEV_ROOT:=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)}"
JEV_WIN64_BUILD=${JEV_WIN64_BUILD:-$JEV_ROOT/build/win64}
WINE_TEMPLATE=${WINE_TEMPLATE:-$JEV_ROOT/build/wine-template}
WINE_EXIT=
WINE_OUT=
WINE_ERR=
WINE_DISPLAY=
_wine_work=
_wine_xvfb_pid=
_wine_remove=()  # the test's own temporary files and folders, removed at exit

# wine_remove_at_exit PATH...: PATH goes when the script ends, with the Wine work directory.
# One exit handler for both: a test's own `trap ... EXIT` would replace the harness's.
wine_remove_at_exit() {
  _wine_remove+=("$@")
}

wine_fail() {
  echo "FAIL: $*" >&2
  local printed=
  # Without the lines every window-less run prints.
  if [ -n "$WINE_ERR" ] && [ -s "$WINE_ERR" ]; then
    printed=$(grep -v -e 'err:winediag:nodrv_CreateWindow' -e 'err:systray:' \
      -e 'winemenubuilder' "$WINE_ERR" | tail -n 20) || true
  fi
  if [ -n "$printed" ]; then
    echo "-- the last wine_run (exit code $WINE_EXIT) printed on stderr:" >&2
    printf '%s\n' "$printed" >&2
  fi
  exit 1
}

wine_check() {
  local condition=$1
  shift
  eval "$condition" || wine_fail "$* (check: $condition)"
}

wine_require() {
  [ -x "$WINE64" ] || wine_fail "wine64 not found at $WINE64 (install the wine64 package)"
  [ -x "$WINESERVER" ] || wine_fail "wineserver not found at $WINESERVER"
  locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$' ||
    wine_fail "locale zh_CN.UTF-8 missing (localedef -i zh_CN -f UTF-8 zh_CN.UTF-8)"
  if [ "${1:-}" = xvfb ]; then
    command -v Xvfb >/dev/null || wine_fail "Xvfb not found (install the xvfb package)"
  fi
}

_wine_cleanup() {
  if [ -n "$_wine_work" ] && [ -d "$_wine_work" ]; then
    local prefix
    for prefix in "$_wine_work"/*/prefix; do
      if [ -d "$prefix" ]; then WINEPREFIX=$prefix "$WINESERVER" -k 2>/dev/null || true; fi
    done
  fi
  if [ -n "$_wine_xvfb_pid" ]; then kill "$_wine_xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$_wine_work" ] && [ "${JEV_E2E_KEEP:-0}" != 1 ]; then
    rm -rf "$_wine_work"
  elif [ -n "$_wine_work" ]; then
    echo "kept the Wine work directory: $_wine_work" >&2
  fi
  local path
  for path in "${_wine_remove[@]}"; do rm -rf "$path"; done
  return 0
}

# Runs a wine command for a prefix with its own HOME, then waits for its wineserver.
_wine_boot() {
  local prefix=$1 home=$2
  HOME=$home WINEPREFIX=$prefix LANG=C LC_ALL=C "$WINE64" wineboot -i >/dev/null 2>&1 || return 1
  HOME=$home WINEPREFIX=$prefix "$WINESERVER" -w
}

# Shell folders of the new prefix are links into HOME; they become real directories.
_wine_unlink_user_dirs() {
  local link
  for link in "$1"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
      rm -f "$link"
      mkdir -p "$link"
    fi
  done
}

_wine_make_template() {
  local version
  version=$("$WINE64" --version 2>/dev/null)
  [ -f "$WINE_TEMPLATE/ready" ] && [ "$(cat "$WINE_TEMPLATE/ready")" = "$version" ] && return 0
  echo "building the Wine prefix template in $WINE_TEMPLATE" >&2
  local tmp
  tmp=$(mktemp -d "$WINE_TEMPLATE.tmp.XXXXXX")
  mkdir -p "$tmp/home"
  _wine_boot "$tmp/prefix" "$tmp/home" || wine_fail "wineboot failed for the template prefix"
  _wine_unlink_user_dirs "$tmp/prefix"
  echo "$version" >"$tmp/ready"
  rm -rf "$WINE_TEMPLATE"
  mv "$tmp" "$WINE_TEMPLATE"
}

wine_new_prefix() {
  local name=${1:-prefix}
  wine_require
  mkdir -p "$(dirname "$WINE_TEMPLATE")"
  # One builder at a time when several test scripts start together.
  (
    flock 9
    _wine_make_template
  ) 9>"$WINE_TEMPLATE.lock" || exit 1
  if [ -z "$_wine_work" ]; then
    _wine_work=$(mktemp -d "${TMPDIR:-/tmp}/jev-e2e.XXXXXX")
  fi
  local dir=$_wine_work/$name
  [ -e "$dir" ] && wine_fail "prefix name used twice in one test: $name"
  mkdir -p "$dir/home"
  cp -a "$WINE_TEMPLATE/prefix" "$dir/prefix" || wine_fail "copying the template prefix failed"
  export WINEPREFIX=$dir/prefix
  export HOME=$dir/home
}

wine_program() {
  local exe=$JEV_WIN64_BUILD/tests/e2e/programs/$1/$1.exe
  [ -f "$exe" ] || wine_fail "$exe not built (cmake --preset win64 && cmake --build build/win64)"
  echo "$exe"
}

_wine_start_xvfb() {
  [ -n "$WINE_DISPLAY" ] && return 0
  wine_require xvfb
  local fifo=$_wine_work/xvfb.display
  : >"$fifo"
  # -displayfd makes Xvfb choose a free display itself and report its number.
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$fifo" >/dev/null 2>&1 &
  _wine_xvfb_pid=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$fifo" ] && break
    sleep 0.1
  done
  [ -s "$fifo" ] || wine_fail "Xvfb did not start"
  WINE_DISPLAY=:$(tr -d '\n' <"$fifo")
}

wine_run() {
  local locale=C xvfb=0 limit=120 input=/dev/null dir=
  local OPTIND=1 opt
  while getopts "l:xt:i:w:" opt; do
    case $opt in
      l) locale=$OPTARG ;;
      x) xvfb=1 ;;
      t) limit=$OPTARG ;;
      i) input=$OPTARG ;;
      w) dir=$OPTARG ;;
      *) wine_fail "wine_run: unknown option" ;;
    esac
  done
  shift $((OPTIND - 1))
  [ -n "${WINEPREFIX:-}" ] || wine_fail "wine_run before wine_new_prefix"
  local display=
  if [ "$xvfb" = 1 ]; then
    _wine_start_xvfb
    display=$WINE_DISPLAY
  fi
  local n=0
  while [ -e "$_wine_work/run$n.out" ]; do n=$((n + 1)); done
  WINE_OUT=$_wine_work/run$n.out
  WINE_ERR=$_wine_work/run$n.err
  [ "$locale" = C ] && locale=C.UTF-8
  local cwd=$PWD
  [ -n "$dir" ] && cwd=$(wine_path "$dir")
  WINE_EXIT=0
  (cd "$cwd" && LANG=$locale LC_ALL=$locale DISPLAY=$display \
    timeout -k 5 "$limit" "$WINE64" "$@" <"$input" >"$WINE_OUT" 2>"$WINE_ERR") || WINE_EXIT=$?
  "$WINESERVER" -w || true
  return 0
}

wine_path() {
  local win=${1//\\//}
  [ "${win:1:1}" = ":" ] || wine_fail "wine_path: not a drive path: $1"
  local drive=${win:0:1} rest=${win:2} base part entry found name
  base=$(readlink -f "$WINEPREFIX/dosdevices/${drive,,}:") || wine_fail "no drive $drive:"
  local IFS=/
  for part in $rest; do
    [ -z "$part" ] && continue
    found=$base/$part
    if [ ! -e "$found" ] && [ -d "$base" ]; then
      for entry in "$base"/* "$base"/.[!.]*; do
        name=${entry##*/}
        if [ -e "$entry" ] && [ "${name,,}" = "${part,,}" ]; then
          found=$entry
          break
        fi
      done
    fi
    base=$found
  done
  echo "$base"
}

wine_windows_path() {
  local p
  p=$(readlink -m "$1")
  echo "Z:${p//\//\\}"
}

wine_reg_query() {
  local locale=C view=
  local OPTIND=1 opt
  while getopts "l:v:" opt; do
    case $opt in
      l) locale=$OPTARG ;;
      v) view=/reg:$OPTARG ;;
      *) wine_fail "wine_reg_query: unknown option" ;;
    esac
  done
  shift $((OPTIND - 1))
  local key=$1 name=$2 out
  [ "$locale" = C ] && locale=C.UTF-8
  if [ -z "$name" ]; then
    out=$(LANG=$locale LC_ALL=$locale "$WINE64" reg query "$key" /ve $view 2>/dev/null) || return 1
  else
    out=$(LANG=$locale LC_ALL=$locale "$WINE64" reg query "$key" /v "$name" $view 2>/dev/null) ||
      return 1
  fi
  "$WINESERVER" -w
  # A value line: four blanks, name, four blanks, type, four blanks, data.
  printf '%s\n' "$out" | tr -d '\r' | perl -ne '
    if (/^    (.*?)    (REG_\w+)    ?(.*)$/) { print "$3\n"; $found = 1; last }
    END { exit($found ? 0 : 1) }'
}

# Prints the file that holds a root key and the key path inside it.
_wine_reg_file() {
  local key=$1 root=${1%%\\*} rest=${1#*\\}
  [ "$rest" = "$key" ] && rest=
  case ${root^^} in
    HKLM | HKEY_LOCAL_MACHINE) echo "$WINEPREFIX/system.reg" "Machine" ;;
    HKCU | HKEY_CURRENT_USER) echo "$WINEPREFIX/user.reg" "User" ;;
    HKCR | HKEY_CLASSES_ROOT) echo "$WINEPREFIX/system.reg" "Machine" ;;
    *) wine_fail "registry root not supported: $root" ;;
  esac
}

# perl reader of Wine's registry files: finds [key] (case-insensitive, escapes decoded) and
# prints the value `name` (UTF-8 texts, decimal dwords), or just checks the key.
_wine_reg_perl='
use strict; use warnings; no warnings qw(surrogate nonchar);
use Encode qw(decode);
my ($file, $key, $name, $mode) = map { decode("UTF-8", $_) } @ARGV;
sub unescape {
  my ($s) = @_; my $out = "";
  while (length $s) {
    if ($s =~ s/^\\x([0-9a-fA-F]{1,4})//) { $out .= chr(hex $1); }
    elsif ($s =~ s/^\\n//) { $out .= "\n"; }
    elsif ($s =~ s/^\\r//) { $out .= "\r"; }
    elsif ($s =~ s/^\\t//) { $out .= "\t"; }
    elsif ($s =~ s/^\\0//) { $out .= "\0"; }
    elsif ($s =~ s/^\\(.)//s) { $out .= $1; }
    else { $s =~ s/^(.)//s; $out .= $1; }
  }
  # \x escapes are UTF-16 units: join surrogate pairs.
  $out =~ s/([\x{D800}-\x{DBFF}])([\x{DC00}-\x{DFFF}])/chr(0x10000 + ((ord($1) - 0xD800) << 10) + (ord($2) - 0xDC00))/ge;
  return $out;
}
open(my $fh, "<:encoding(UTF-8)", $file) or exit 2;
binmode(STDOUT, ":encoding(UTF-8)");
my $in = 0; my $value = undef; my $cont = "";
while (my $line = <$fh>) {
  chomp $line; $line =~ s/\r$//;
  if ($line =~ /^\[(.*)\](?:\s+\d+)?$/) {
    last if $in;
    my $k = unescape($1);
    $in = (lc $k eq lc $key);
    exit 0 if $mode eq "key" && ($in || index(lc $k, lc($key) . "\\") == 0);
    next;
  }
  next unless $in;
  if (length $cont) { $line = $cont . $line; $cont = ""; }
  if ($line =~ s/\\$//) { $cont = $line; next; }
  my ($n, $data);
  if ($line =~ /^@=(.*)$/) { ($n, $data) = ("", $1); }
  elsif ($line =~ /^"((?:[^"\\]|\\.)*)"=(.*)$/) { ($n, $data) = (unescape($1), $2); }
  else { next; }
  next unless lc $n eq lc $name;
  if ($data =~ /^(?:str\(\d\):)?"(.*)"$/) { $value = unescape($1); }
  elsif ($data =~ /^dword:([0-9a-fA-F]{8})$/) { $value = hex $1; }
  else { $value = $data; $value =~ s/\s+//g; }
  last;
}
exit 1 if $mode eq "key" || !defined $value;
print "$value\n";
'

# _wine_reg_lookup KEY NAME MODE: reads system.reg/user.reg for KEY (MODE value or key).
_wine_reg_lookup() {
  local file section
  read -r file section < <(_wine_reg_file "$1")
  local rest=${1#*\\}
  [ "$rest" = "$1" ] && rest=
  case ${1%%\\*} in HKCR | HKEY_CLASSES_ROOT) rest="Software\\Classes\\$rest" ;; esac
  "$WINESERVER" -w
  perl -e "$_wine_reg_perl" "$file" "$rest" "$2" "$3"
}

wine_reg_get() { _wine_reg_lookup "$1" "$2" value; }

wine_reg_key_exists() { _wine_reg_lookup "$1" "" key; }

wine_screenshot() {
  [ -n "$WINE_DISPLAY" ] || wine_fail "wine_screenshot without an Xvfb screen (wine_run -x)"
  command -v xwd >/dev/null || wine_fail "xwd missing (install x11-apps)"
  command -v convert >/dev/null || wine_fail "convert missing (install imagemagick)"
  xwd -root -display "$WINE_DISPLAY" | convert xwd:- "$1"
}

# A window can be found by its name before it is shown and painted; pixel checks against a
# screenshot taken then compare with a black screen.
wine_wait_painted() {
  [ -n "$WINE_DISPLAY" ] || wine_fail "wine_wait_painted without an Xvfb screen (wine_run -x)"
  local limit=${1:-30} i look last= colours
  for ((i = 0; i < limit * 2; i++)); do
    look=$(xwd -root -display "$WINE_DISPLAY" | convert xwd:- -format '%k %#' info:) || look=
    colours=${look%% *}
    [ -n "$look" ] && [ "$colours" != 1 ] && [ "$look" = "$last" ] && return 0
    last=$look
    sleep 0.5
  done
  return 0
}

wine_wait_window() {
  local pattern=$1 i
  for i in $(seq 1 60); do
    if DISPLAY=$WINE_DISPLAY xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1; then
      wine_wait_painted
      sleep 1
      return 0
    fi
    sleep 0.5
  done
  return 1
}

trap _wine_cleanup EXIT
