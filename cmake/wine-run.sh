#!/bin/sh
# Runs a test program under Wine. On a loaded machine Wine's own process now and then dies by a
# signal (SIGSEGV) after the program has ended and printed its result; a Windows program's own
# crash ends with an exit code instead, never a signal. Only a signal death is run once more,
# and said so, so that a failing test still fails.
wine "$@"
rc=$?
if [ "$rc" -gt 128 ] && [ "$rc" -lt 160 ]; then
  echo "wine-run: Wine died by signal $((rc - 128)); running once more" >&2
  wine "$@"
  rc=$?
fi
exit "$rc"
