#!/usr/bin/env bash
# The contract of build-windows/wine-env.sh, as scripts outside the project use it: sourced by bash
# in an otherwise empty environment, it lets the Windows command line, copied to a folder of its
# own, check and import a report into a database that the Linux programs made, in a folder with
# Chinese characters and blanks; the Linux programs then read the database again.
#   wine_env_contract.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR
set -euo pipefail
bw=$(cd "${1:?usage: wine_env_contract.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR}" && pwd)
linux=$(cd "${2:?usage: wine_env_contract.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR}" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/企业 数据"
program="$work/程序 目录"
mkdir -p "$data" "$program" "$work/lock"
FIREBIRD_LOCK=$work/lock "$linux/testkit/halvoris-demo-db" --kind 1 "$data/corp.fdb" >/dev/null
"$linux/testkit/halvoris-demo-report" --kind 1 "$data/K-demo-report.dat" >/dev/null
cp "$bw/app/halvoris-cli.exe" "$program/"

dos() { printf 'Z:%s' "${1//\//\\}"; }
windows_cli() {
  env -i HOME="$HOME" PATH=/usr/local/bin:/usr/bin:/bin bash -c \
    'source "$1/wine-env.sh" && cd / && shift && wine "$@"' _ "$bw" "$program/halvoris-cli.exe" "$@"
}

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
