#!/usr/bin/env bash
# The command line on a console (Windows build, under Wine): the usage's Chinese must reach the
# console as characters, whatever its code page. `script` gives Wine a terminal, so that the
# program's standard error is a console whose text Wine shows in the locale's UTF-8.
#   console_terminal_test.sh PROGRAM.exe
set -euo pipefail
program=$1
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 WINEDEBUG=-all
screen=$(mktemp)
trap 'rm -f "$screen"' EXIT
rc=0
script -qec "wine '$program'" "$screen" >/dev/null 2>&1 </dev/null || rc=$?
[ "$rc" = 2 ] || { echo "FAIL: exit code $rc, not 2 (usage)" >&2; exit 1; }
grep -q 'K: 1 开发企业, 2 物业企业, 3 估价机构, 4 经济机构, 5 拆迁企业' "$screen" || {
  echo "FAIL: the kinds' names did not reach the console:" >&2
  cat -v "$screen" >&2
  exit 1
}
echo "the console shows the Chinese text"
