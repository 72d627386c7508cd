#!/usr/bin/env bash
# The Debian package as a new user meets it: built from the build folder, checked by lintian,
# installed with apt-get, used by two freshly created ordinary users on databases of their own
# (the command line's check and an import of the demo report, the window offscreen, one user's
# window beside the other's import), then removed, with nothing of it, of the users or of the
# packages it brought left behind.
#   package_test.sh BUILD_DIR
# Exit 0 passed, 1 failed, 77 skipped (not root, or not a Debian machine).
set -uo pipefail
build=$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null || ! command -v useradd >/dev/null; then
  echo "skipped: needs root on a Debian machine (apt-get, useradd)"
  exit 77
fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# expect WHAT WANTED_RC WANTED_TEXT RC OUTPUT
expect() {
  local what=$1 want_rc=$2 want_text=$3 rc=$4 out=$5
  if [ "$rc" != "$want_rc" ]; then
    fail "$what: exit code $rc, expected $want_rc; output:"$'\n'"$out"
  elif [[ $out != *"$want_text"* ]]; then
    fail "$what: the output lacks '$want_text'; output:"$'\n'"$out"
  else
    echo "ok: $what"
  fi
}

apt_quiet() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }

# Of what the install brought, what is still there only as a dependency: anything installed by
# name meanwhile (another user of the machine) is marked manual and stays.
still_brought() {
  local p
  for p in "${brought[@]}"; do
    apt-mark showauto "$p" 2>/dev/null | grep -qx "$p" && echo "$p"
  done
}

# One package test at a time on a machine: each installs and removes the same package.
exec 9>/run/lock/halvoris-package-test.lock
flock -w 1200 9 || {
  echo "FAIL: another package test holds the machine"
  exit 1
}

if dpkg-query -W -f='${Status}' halvoris 2>/dev/null | grep -q "install ok installed"; then
  echo "FAIL: halvoris is installed already; this test would remove it"
  exit 1
fi

work=$(mktemp -d /tmp/halvoris-package-XXXXXX)
chmod 755 "$work"
users=()
brought=()
installed=0
window_pid=""

cleanup() {
  local u uid
  [ -n "$window_pid" ] && kill -KILL "$window_pid" 2>/dev/null && sleep 0.5
  for u in "${users[@]}"; do
    uid=$(id -u "$u" 2>/dev/null) || continue
    userdel -r "$u" >/dev/null 2>&1
    rm -rf "/tmp/halvoris-$uid" "/run/user/$uid" "/tmp/runtime-$u"
  done
  if [ "$installed" = 1 ]; then
    apt_quiet purge halvoris >/dev/null 2>&1
    # Only what this test's install brought, and only where nothing else came to need it since.
    mapfile -t left < <(still_brought)
    [ ${#left[@]} -gt 0 ] && apt_quiet purge "${left[@]}" >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# ---- build and lint ----
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$work/out/halvoris_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || {
  ls "$work/out"
  echo "FAIL: no package named $(basename "$deb")"
  exit 1
}
chmod 644 "$deb"
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1
  rc=$?
  expect "lintian reports no error" 0 "" "$rc" "$(grep -v "running with root privileges" "$work/lintian.log")"
else
  fail "lintian is not installed"
fi
dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | sed 's:/$::' | grep -v '^$' >"$work/contents"

# ---- install ----
# What apt will add besides the package itself, so that exactly that is taken away again.
mapfile -t brought < <(apt-get -s install "$deb" 2>/dev/null | sed -n 's/^Inst \([^ ]*\) .*/\1/p' | grep -vx halvoris)
installed=1
apt_quiet install "$deb" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  echo "FAIL: apt-get install ./$(basename "$deb")"
  exit 1
}
for program in /usr/bin/halvoris /usr/bin/halvoris-cli; do
  [ -x "$program" ] || fail "$program is not installed"
done
[ -f /usr/share/applications/halvoris.desktop ] || fail "no desktop entry"
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate /usr/share/applications/halvoris.desktop 2>&1)
  expect "the desktop entry is valid" 0 "" $? "$out"
fi
grep -qx 'Name=Halvoris企业版导库程序' /usr/share/applications/halvoris.desktop || fail "desktop entry: Name"
grep -q '^Categories=.*Office;' /usr/share/applications/halvoris.desktop || fail "desktop entry: not in Office"
for size in 16 22 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/halvoris.png
  if [ ! -f "$icon" ]; then
    fail "no icon of $size pixels"
  else
    # A PNG file's header, then its first chunk's width and height (big-endian).
    header=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
    want=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")
    [ "$header" = "$want" ] || fail "$icon is not a $size x $size PNG image: $header"
  fi
done
out=$(zcat /usr/share/man/man1/halvoris-cli.1.gz 2>&1)
for section in SYNOPSIS COMMANDS OPTIONS OUTPUT "EXIT STATUS" ENVIRONMENT; do
  [[ $out == *".SH $section"* ]] || fail "manual page halvoris-cli(1) lacks $section"
done
for option in kind db report from yes dry\\-run help version; do
  [[ $out == *"\\-\\-$option"* ]] || fail "manual page halvoris-cli(1) lacks --$option"
done
[[ $out == *'"halvoris '"$version"'"'* ]] || fail "manual page halvoris-cli(1) does not name version $version"
zcat /usr/share/man/man1/halvoris.1.gz >/dev/null 2>&1 || fail "no manual page halvoris(1)"
for page in halvoris halvoris-cli; do
  out=$(zcat /usr/share/man/zh_CN/man1/$page.1.gz 2>&1)
  for section in 概述 描述 安全副本 运行日志 退出码; do
    [[ $out == *".SH $section"* ]] || fail "Chinese manual page $page(1) lacks $section"
  done
done
# What bash offers after each typed line (a trailing blank starts a new word).
out=$(bash -c 'source /usr/share/bash-completion/bash_completion
  source /usr/share/bash-completion/completions/halvoris-cli
  offer() {
    COMP_LINE=$1 COMP_POINT=${#1}
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _halvoris_cli
    echo "[$1] ${COMPREPLY[*]}"
  }
  offer "halvoris-cli "
  offer "halvoris-cli im"
  offer "halvoris-cli import --kind 1 --"
  offer "halvoris-cli test --kind "
  offer "halvoris-cli test --"
  offer "halvoris-cli restore --"' 2>&1)
expect "bash completes the commands, options and kinds" 0 "[halvoris-cli ] test import restore dump --help --version
[halvoris-cli im] import
[halvoris-cli import --kind 1 --] --kind --db --report --yes --dry-run
[halvoris-cli test --kind ] 1 2 3 4 5
[halvoris-cli test --] --kind --db
[halvoris-cli restore --] --kind --db --from --yes" 0 "$out"

# ---- two ordinary users ----
make_user() {
  local name=$1
  useradd --create-home --user-group --shell /bin/bash "$name" || return 1
  users+=("$name")
}
user_a=hvta$$
user_b=hvtb$$
make_user "$user_a" && make_user "$user_b" || {
  echo "FAIL: cannot create the test users"
  exit 1
}
uid_a=$(id -u "$user_a")
uid_b=$(id -u "$user_b")
# B logs in through a session manager that gives it a runtime folder; A has none.
mkdir -p "/run/user/$uid_b"
chown "$user_b:" "/run/user/$uid_b"
chmod 700 "/run/user/$uid_b"

# The demo database and report, made here and handed to each user as their own files.
export FIREBIRD_LOCK=$work/lock
mkdir -p "$FIREBIRD_LOCK" "$work/demo"
"$build/testkit/halvoris-demo-db" --kind 1 "$work/demo/corp.fdb" >"$work/demo.log" 2>&1 &&
  "$build/testkit/halvoris-demo-db" --kind 1 --generation 1 "$work/demo/old.fdb" >>"$work/demo.log" 2>&1 &&
  "$build/testkit/halvoris-demo-report" --kind 1 "$work/demo/K-demo-report.dat" >>"$work/demo.log" 2>&1 || {
  cat "$work/demo.log"
  echo "FAIL: cannot make the demo database and report"
  exit 1
}
unset FIREBIRD_LOCK
for u in "$user_a" "$user_b"; do
  home=$(getent passwd "$u" | cut -d: -f6)
  install -d -o "$u" -g "$u" -m 700 "$home/data"
  install -o "$u" -g "$u" -m 600 "$work/demo/corp.fdb" "$home/data/corp.fdb"
  install -o "$u" -g "$u" -m 600 "$work/demo/old.fdb" "$home/data/old.fdb"
  install -o "$u" -g "$u" -m 644 "$work/demo/K-demo-report.dat" "$home/K-demo-report.dat"
done
home_a=$(getent passwd "$user_a" | cut -d: -f6)
home_b=$(getent passwd "$user_b" | cut -d: -f6)
# A's edition settings, where the program looks for them in A's home.
install -d -o "$user_a" -g "$user_a" -m 700 "$home_a/.config" "$home_a/.config/MORV"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\MORV\\Tamsik]\r\n"DBLocPath"="%s"\r\n"AppPath"="%s/"\r\n' \
  "$home_a/data/corp.fdb" "$home_a" >"$home_a/.config/MORV/registry.reg"
chown "$user_a:" "$home_a/.config/MORV/registry.reg"

# as USER [VAR=VALUE...] -- COMMAND...: a login's plain environment, nothing of this test's.
as() {
  local u=$1
  shift
  local vars=()
  while [ "$1" != "--" ]; do
    vars+=("$1")
    shift
  done
  shift
  local home
  home=$(getent passwd "$u" | cut -d: -f6)
  (cd "$home" && runuser -u "$u" -- env -i HOME="$home" USER="$u" LOGNAME="$u" SHELL=/bin/bash \
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 "${vars[@]}" "$@")
}

out=$(as "$user_a" -- halvoris-cli --version 2>&1)
expect "halvoris-cli --version" 0 "halvoris-cli $version" $? "$out"
out=$(as "$user_a" -- halvoris --version 2>&1)
expect "halvoris --version" 0 "halvoris $version" $? "$out"
out=$(as "$user_a" -- halvoris-cli --help 2>&1)
expect "halvoris-cli --help" 0 "用法 / usage:" $? "$out"

out=$(as "$user_a" -- halvoris-cli test --kind 1 2>&1)
expect "$user_a: test, the path from the settings" 0 "信息: 成功连接到数据库。" $? "$out"
# A report of a newer generation than the database is refused before anything is unpacked.
out=$(as "$user_a" -- halvoris-cli import --kind 1 --db "$home_a/data/old.fdb" --report "$home_a/K-demo-report.dat" \
  --yes 2>&1)
expect "$user_a: a refused import" 1 "信息: 数据文件的版本高于数据库的版本，请先升级数据库，数据导入失败！" $? "$out"
# A report whose second table file is no table file fails after the unpacking: the work folder, in
# A's cache since /usr/bin is not A's to write, stays behind emptied.
python3 - "$home_a/K-demo-report.dat" "$home_a/K-bad-table.dat" <<'PY'
import shutil, sys, zipfile
shutil.copyfile(sys.argv[1], sys.argv[2])
with zipfile.ZipFile(sys.argv[2], "a") as z:
    z.writestr("TB_BAD_RECORD.cds", b"no table file")  # a later entry of a name wins
PY
chown "$user_a:" "$home_a/K-bad-table.dat"
out=$(as "$user_a" -- halvoris-cli import --kind 1 --report "$home_a/K-bad-table.dat" --yes 2>&1)
expect "$user_a: an import that fails after the unpacking" 1 "信息: 插入数据出错，数据导入失败！" $? "$out"
if [ ! -d "$home_a/.cache/halvoris/OvindaleTemp" ]; then
  fail "$user_a: no work folder in the cache"
elif [ -n "$(ls -A "$home_a/.cache/halvoris/OvindaleTemp")" ]; then
  fail "$user_a: the work folder was not emptied: $(ls -A "$home_a/.cache/halvoris/OvindaleTemp")"
fi
out=$(as "$user_a" -- halvoris-cli import --kind 1 --report "$home_a/K-demo-report.dat" --yes 2>&1)
expect "$user_a: import of the demo report" 0 "信息: 数据导入成功！" $? "$out"
[ -e "$home_a/.cache/halvoris/OvindaleTemp" ] && fail "$user_a: the work folder stayed after a successful import"
[ -e /usr/bin/OvindaleTemp ] && fail "a work folder was made in /usr/bin"

# A's window, offscreen, for a few seconds; meanwhile A's second copy is refused and B works.
as "$user_a" QT_QPA_PLATFORM=offscreen -- \
  timeout 120 halvoris >"$work/window.out" 2>"$work/window.err" &
window=$!
# The window runs once it holds its guard: the process that holds the lock file (the kernel's table
# of locks: "N: FLOCK ADVISORY WRITE PID MAJOR:MINOR:INODE ...").
lock=/tmp/halvoris-$uid_a/MORV_Ovindale.lock
for _ in $(seq 1 300); do
  if [ -e "$lock" ]; then
    window_pid=$(awk -v inode=":$(stat -c %i "$lock")" \
      '$2 == "FLOCK" && substr($6, length($6) - length(inode) + 1) == inode { print $5 }' /proc/locks)
    [ -n "$window_pid" ] && break
  fi
  kill -0 "$window" 2>/dev/null || break
  sleep 0.1
done
if [ -n "$window_pid" ] && [ "$(cat "/proc/$window_pid/comm" 2>/dev/null)" = halvoris ]; then
  echo "ok: $user_a: the window runs"
  out=$(as "$user_a" -- halvoris-cli test --kind 1 2>&1)
  expect "$user_a: a second copy beside the window is refused" 1 "系统重复运行: Halvoris企业版导库程序已经运行！" $? "$out"
else
  fail "$user_a: the window did not start: $(cat "$work/window.err")"
fi
b_env=(XDG_RUNTIME_DIR="/run/user/$uid_b")
out=$(as "$user_b" "${b_env[@]}" -- halvoris-cli test --kind 1 --db "$home_b/data/corp.fdb" 2>&1)
expect "$user_b: test beside $user_a's window" 0 "信息: 成功连接到数据库。" $? "$out"
out=$(as "$user_b" "${b_env[@]}" -- halvoris-cli import --kind 1 --db "$home_b/data/corp.fdb" \
  --report "$home_b/K-demo-report.dat" --yes 2>&1)
expect "$user_b: import beside $user_a's window" 0 "信息: 数据导入成功！" $? "$out"
if kill -0 "$window_pid" 2>/dev/null; then
  kill -TERM "$window_pid"
  echo "ok: $user_a: the window ran until it was closed"
else
  fail "$user_a: the window ended by itself: $(cat "$work/window.err")"
fi
wait "$window" 2>/dev/null
window_pid=""
# Nothing but the shell's note of the signal that closed it.
said=$(grep -vx Terminated "$work/window.err")
[ -n "$said" ] && fail "$user_a: the window wrote: $said"
# Each user's engine lock files stayed in that user's own folders.
[ -d "/tmp/halvoris-$uid_a/halvoris-firebird" ] || fail "$user_a: no private engine lock folder"
[ -d "/run/user/$uid_b/halvoris-firebird" ] || fail "$user_b: no private engine lock folder"

# ---- remove ----
cleanup_users() {
  local u uid
  for u in "${users[@]}"; do
    uid=$(id -u "$u")
    userdel -r "$u" >/dev/null 2>&1 || fail "userdel $u: $(userdel -r "$u" 2>&1)"
    rm -rf "/tmp/halvoris-$uid" "/run/user/$uid"
    left=$(find /tmp /var/tmp /run /dev/shm -xdev -uid "$uid" 2>/dev/null | head -5)
    [ -n "$left" ] && fail "files of $u are left: $left"
  done
  users=()
}
cleanup_users
apt_quiet purge halvoris >"$work/purge.log" 2>&1 || fail "apt-get purge halvoris: $(cat "$work/purge.log")"
mapfile -t left < <(still_brought)
if [ ${#left[@]} -gt 0 ]; then
  apt_quiet purge "${left[@]}" >>"$work/purge.log" 2>&1 || fail "cannot remove what the install brought: ${left[*]}"
fi
installed=0
dpkg-query -W -f='${Status}' halvoris 2>/dev/null | grep -q "installed" && fail "the package is still installed"
while read -r path; do
  # Folders the package shares with the system stay; its own go.
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    dpkg -S "$path" >/dev/null 2>&1 || [ -n "$(ls -A "$path")" ] || fail "its folder $path is left"
  elif [ -e "$path" ] || [ -L "$path" ]; then
    fail "its file $path is left"
  fi
done <"$work/contents"
for p in "${left[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" && fail "$p, brought by the install, stayed"
done

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package test passed"
