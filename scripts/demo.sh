#!/usr/bin/env bash
# The tool's main job on demo data: a kind-1 (开发企业) database registered as the installed
# edition, its connection check, and the import of a report of the same enterprise.
set -euo pipefail
build=${1:?usage: demo.sh BUILD_DIR}
demo=$build/demo
rm -rf "$demo"
mkdir -p "$demo/lock" "$demo/run"
chmod 700 "$demo/run"
export FIREBIRD_LOCK=$demo/lock
export XDG_RUNTIME_DIR=$demo/run
export HALVORIS_REGISTRY=$demo/registry.reg
# The run log and the safety copies stay with the demo's files.
export XDG_STATE_HOME=$demo/state

"$build/testkit/halvoris-demo-db" --kind 1 "$demo/corp.fdb"
"$build/testkit/halvoris-demo-report" --kind 1 "$demo/K-demo-report.dat"
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\MORV\\Tamsik]\r\n"DBLocPath"="%s"\r\n"AppPath"="%s/"\r\n' \
  "$demo/corp.fdb" "$demo" >"$HALVORIS_REGISTRY"

cli=$build/app/halvoris-cli
echo
echo "\$ halvoris-cli test --kind 1"
"$cli" test --kind 1
echo
echo "\$ halvoris-cli import --kind 1 --report $demo/K-demo-report.dat --dry-run"
"$cli" import --kind 1 --report "$demo/K-demo-report.dat" --dry-run
echo
echo "\$ halvoris-cli import --kind 1 --report $demo/K-demo-report.dat --yes"
"$cli" import --kind 1 --report "$demo/K-demo-report.dat" --yes
copy=$(ls "$XDG_STATE_HOME"/halvoris/safety/*.dat | head -n 1)
echo
echo "\$ halvoris-cli restore --kind 1 --from $copy --yes    (the rows the import replaced)"
"$cli" restore --kind 1 --from "$copy" --yes
echo
echo "demo files: $demo"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/app/halvoris" ]; then
  echo
  echo "\$ halvoris    (report to try: $demo/K-demo-report.dat)"
  "$build/app/halvoris"
fi
