#!/usr/bin/env bash
# Takes docs/window-windows.png: the Win32 window under Wine on a kind-1 edition's settings, as a
# user sees it at start, drawn on the X server of xvfb-run (Wine draws the frame itself).
#   scripts/screenshot-windows.sh [WINDOWS_BUILD_DIR]   (default: ./build-windows; ./run test-windows builds it)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bw=$(cd "${1:-$top/build-windows}" && pwd)
out=$top/docs/window-windows.png
for tool in xvfb-run wine /usr/bin/import /usr/bin/convert; do
  command -v "$tool" >/dev/null || { echo "screenshot-windows: $tool is missing (./run test-windows installs it)" >&2; exit 1; }
done
for f in app/halvoris.exe tests/app/win32-window/gds32.dll; do
  [ -f "$bw/$f" ] || { echo "screenshot-windows: $bw/$f is missing (./run test-windows builds it)" >&2; exit 1; }
done

# Wine's own fonts draw the title bar's buttons (wine32's libraries leave their folder empty).
if ! ls /usr/share/wine/fonts/*.ttf >/dev/null 2>&1; then
  s=; [ "$(id -u)" -ne 0 ] && s=sudo
  $s env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends fonts-wine >&2
fi

work=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win32 LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
# The program beside a stand-in client library, which lets the data module load.
mkdir -p "$work/program"
cp "$bw/app/halvoris.exe" "$bw/tests/app/win32-window/gds32.dll" "$work/program/"

cat >"$work/shoot.sh" <<'SHOT'
#!/usr/bin/env bash
set -euo pipefail
wineboot -i >/dev/null 2>&1
# Wine's own fonts (the caption buttons' Marlett, Tahoma) where this Wine does not find them itself.
cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v '宋体' /d 'WenQuanYi Zen Hei Sharp' /f >/dev/null 2>&1
# Without a window manager Wine draws the title bar and frame itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wine reg add 'HKCU\Software\MORV\Tamsik' /v DBLocPath /d 'D:\企业数据\corp.gdb' /f >/dev/null 2>&1
wineserver -w
wine "$1/halvoris.exe" &
app=$!
for _ in $(seq 150); do
  sleep 0.2
  /usr/bin/import -window root "$2.tmp.png"
  # Drawn once the button face shows in the middle of the screen (the bare screen is black).
  [ "$(/usr/bin/convert "$2.tmp.png" -format '%[pixel:p{400,300}]' info:)" != "srgb(0,0,0)" ] && break
done
sleep 1
/usr/bin/import -window root "$2.tmp.png"
# The window alone: the black screen around it trimmed away.
/usr/bin/convert "$2.tmp.png" -bordercolor black -border 1 -trim +repage "$2"
rm -f "$2.tmp.png"
kill "$app" 2>/dev/null || true
wineserver -k >/dev/null 2>&1 || true
exit 0
SHOT
chmod +x "$work/shoot.sh"
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 800x600x24" "$work/shoot.sh" "$work/program" "$out"
echo "written: $out"
