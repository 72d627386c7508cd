#!/usr/bin/env bash
# The installer installed and uninstalled silently under Wine, as an administrator would:
#   installer_test.sh SETUP.EXE PREFIX_DIR SAMPLE.cds BUILT_CLI.exe
# A fresh Wine prefix of its own (wineserver -w waits for the uninstaller's second process).
set -euo pipefail
setup=$1 prefix=$2 sample=$3 built_cli=$4
# Code page 936, as on a Chinese Windows (Wine takes it from the locale).
export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win32 LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
fail() { echo "FAIL: $*" >&2; exit 1; }

wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w

wine "$setup" /S
wineserver -w
program="$WINEPREFIX/drive_c/Program Files/Halvoris"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Halvoris"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Halvoris'
[ -f "$program/halvoris-cli.exe" ] || fail "halvoris-cli.exe not installed in Program Files"
[ -f "$program/uninstall.exe" ] || fail "no uninstaller"
ls "$menu"/*命令行*.lnk >/dev/null 2>&1 || fail "no Start-menu entry for the command line in $menu"
ls "$menu"/卸载*.lnk >/dev/null 2>&1 || fail "no Start-menu entry for the uninstaller"
wine reg query "$key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' || fail "no uninstall key"
wine reg query "$key" /v DisplayName 2>/dev/null | grep -q 'Halvoris' || fail "no display name"

# The installed program works from Program Files, on a file in a Chinese folder.
data="$WINEPREFIX/drive_c/users/Public/上报 数据"
mkdir -p "$data"
cp "$sample" "$data/国家.cds"
installed=$(wine "C:\\Program Files\\Halvoris\\halvoris-cli.exe" dump 'C:\users\Public\上报 数据\国家.cds') ||
  fail "the installed program failed"
built=$(wine "$built_cli" dump 'C:\users\Public\上报 数据\国家.cds')
[ -n "$installed" ] && [ "$installed" = "$built" ] || fail "the installed program prints other output than the built one"

wine "C:\\Program Files\\Halvoris\\uninstall.exe" /S
wineserver -w
[ ! -e "$program" ] || fail "Program Files\\Halvoris is still there: $(ls -A "$program")"
[ ! -e "$menu" ] || fail "the Start-menu folder is still there"
if wine reg query "$key" >/dev/null 2>&1; then fail "the uninstall key is still there"; fi

wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
echo "installed, ran and uninstalled"
