#!/usr/bin/env bash
# The manual pages as built, in English and in Chinese, render without a warning from groff (the
# same check lintian makes of the package), with every mark of their templates filled in.
set -u
pages=${1:?usage: manual_pages_test.sh PACKAGING_BUILD_DIR}/man
status=0
for page in ./halvoris.1 ./halvoris-cli.1 zh_CN/halvoris.1 zh_CN/halvoris-cli.1; do
  if [ ! -s "$pages/$page" ]; then
    echo "FAIL: $page was not built" >&2
    status=1
    continue
  fi
  if grep -n '@[A-Z_]*@' "$pages/$page" >&2; then
    echo "FAIL: $page keeps a mark of its template" >&2
    status=1
  fi
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$pages/$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    printf 'FAIL: %s:\n%s\n' "$page" "$warnings" >&2
    status=1
  fi
done
exit "$status"
