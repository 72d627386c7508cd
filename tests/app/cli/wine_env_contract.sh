#!/usr/bin/env bash
# The contract of build-windows/wine-env.sh, as scripts outside the project use it: sourced by bash
# in an otherwise empty environment, it lets the Windows command line, copied to a folder of its
# own, check and import a report into a database that the Linux programs made, in a folder with
# Chinese characters and blanks; the Linux programs then read the database again. Then the same
# import by the installed program: installed silently into a Wine prefix of its own, run from
# Program Files (made unwritable, so that the work folder goes under %LOCALAPPDATA%), and
# uninstalled without a trace.
#   wine_env_contract.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
set -euo pipefail
bw=$(cd "${1:?usage: wine_env_contract.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR}" && pwd)
linux=$(cd "${2:?usage: wine_env_contract.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR}" && pwd)

# The Linux programs below use the machine's own engine, whatever the caller's environment names.
unset FIREBIRD FIREBIRD_LOCK HALVORIS_FBCLIENT
work=$(mktemp -d)
cleanup() {
  [ -n "${pinned:-}" ] && chattr -i "$pinned" 2>/dev/null
  WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
data="$work/企业 数据"
program="$work/程序 目录"
mkdir -p "$data" "$program" "$work/lock"
FIREBIRD_LOCK=$work/lock "$linux/testkit/halvoris-demo-db" --kind 1 "$data/corp.fdb" >/dev/null
"$linux/testkit/halvoris-demo-report" --kind 1 "$data/K-demo-report.dat" >/dev/null
cp "$bw/app/halvoris-cli.exe" "$program/"

dos() { printf 'Z:%s' "${1//\//\\}"; }
# A Windows program run as outside scripts run it: wine-env.sh sourced in an empty environment (and
# the installer's prefix instead of the build's where PREFIX is given).
windows_run() {
  env -i HOME="$HOME" PATH=/usr/local/bin:/usr/bin:/bin PREFIX="${PREFIX:-}" bash -c \
    'source "$1/wine-env.sh" && if [ -n "$PREFIX" ]; then export WINEPREFIX=$PREFIX; fi && cd / && shift && wine "$@"' \
    _ "$bw" "$@"
}
windows_cli() { windows_run "$program/halvoris-cli.exe" "$@"; }

fail() {
  echo "wine-env contract: $1" >&2
  printf '%s\n' "$2" >&2
  exit 1
}

out=$(windows_cli test --kind 1 --db "$(dos "$data/corp.fdb")" 2>&1) || fail "the check failed" "$out"
grep -q '成功连接到数据库' <<<"$out" || fail "the check did not connect" "$out"
out=$(windows_cli import --kind 1 --db "$(dos "$data/corp.fdb")" --report "$(dos "$data/K-demo-report.dat")" \
  --yes 2>&1) || fail "the import failed" "$out"
grep -q '数据导入成功' <<<"$out" || fail "the import did not succeed" "$out"
# The Linux side opens the database the Windows program wrote.
out=$(FIREBIRD_LOCK=$work/lock "$linux/app/halvoris-cli" test --kind 1 --db "$data/corp.fdb" 2>&1) ||
  fail "the Linux check after the import failed" "$out"
echo "wine-env contract: check and import from $program into $data/corp.fdb"

# The installed program.
export PREFIX=$work/prefix
WINEPREFIX=$PREFIX WINEARCH=win32 WINEDEBUG=-all LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 wineboot -i >/dev/null 2>&1
setup=$(ls -t "$bw"/Halvoris-*-setup.exe | head -n1)
windows_run "$setup" /S
WINEPREFIX=$PREFIX wineserver -w
installed="$PREFIX/drive_c/Program Files/Halvoris"
[ -f "$installed/halvoris-cli.exe" ] || fail "the installer put no halvoris-cli.exe into Program Files" "$(ls -la "$PREFIX/drive_c")"
# Program Files is the administrator's: the user's program cannot write there (root can, save an
# immutable folder).
pinned=
if chattr +i "$installed" 2>/dev/null; then pinned=$installed; fi
out=$(windows_run 'C:\Program Files\Halvoris\halvoris-cli.exe' import --kind 1 --db "$(dos "$data/corp.fdb")" \
  --report "$(dos "$data/K-demo-report.dat")" --yes 2>&1) || fail "the installed program's import failed" "$out"
grep -q '数据导入成功' <<<"$out" || fail "the installed program's import did not succeed" "$out"
local_app="$PREFIX/drive_c/users/$(id -un)/AppData/Local/Halvoris"
grep -q 'K-demo-report.dat' "$local_app/import.log" || fail "no record of the import in %LOCALAPPDATA%" "$(ls -laR "$local_app")"
if [ -n "$pinned" ]; then
  # The report was unpacked, and not beside the program: into the user's own folder.
  [ ! -e "$installed/OvindaleTemp" ] || fail "a work folder beside the installed program" "$(ls -la "$installed")"
  chattr -i "$pinned"
  pinned=
else
  echo "wine-env contract: Program Files cannot be made unwritable here; the work folder's move is not checked"
fi
windows_run 'C:\Program Files\Halvoris\uninstall.exe' /S
WINEPREFIX=$PREFIX wineserver -w
[ ! -e "$installed" ] || fail "the uninstaller left Program Files\\Halvoris" "$(ls -laR "$installed")"
echo "wine-env contract: the installed program imported into $data/corp.fdb and was uninstalled"
