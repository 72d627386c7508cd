#!/usr/bin/env bash
# Takes docs/window.png: the window of kind 1 with a user's database path, as a user sees it at start,
# drawn by the X server of xvfb-run (no window manager, so no title bar).
#   scripts/screenshot.sh [BUILD_DIR]    (default: ./build; run ./run build first)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out=$top/docs/window.png
for tool in xvfb-run /usr/bin/import /usr/bin/convert; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing (./run setup installs it)" >&2; exit 1; }
done
[ -x "$build/app/halvoris" ] || { echo "screenshot: $build/app/halvoris is missing (./run build)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
export XDG_RUNTIME_DIR=$work HALVORIS_REGISTRY=$work/registry.reg FIREBIRD_LOCK=$work/firebird

# The edition's settings name a database where a user keeps one: the window shows the path at
# start and opens the database only when asked to.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\MORV\\Tamsik]\r\n"DBLocPath"="%s"\r\n' \
  "/home/wang/企业数据/corp.gdb" >"$HALVORIS_REGISTRY"

cat >"$work/shoot.sh" <<'SHOT'
#!/usr/bin/env bash
set -euo pipefail
QT_QPA_PLATFORM=xcb LANG=C.UTF-8 "$1" &
app=$!
# Without a window manager the window sits where it placed itself: centred on the 800x600 screen.
geometry=554x385+123+107
for _ in $(seq 100); do
  sleep 0.1
  /usr/bin/import -window root -crop "$geometry" +repage "$2.tmp.png"
  # Drawn once the button face fills the corner (the bare screen is black).
  [ "$(/usr/bin/convert "$2.tmp.png" -format '%[pixel:p{2,2}]' info:)" != "srgb(0,0,0)" ] && break
done
sleep 0.5
/usr/bin/import -window root -crop "$geometry" +repage "$2"
rm -f "$2.tmp.png"
kill "$app"
wait "$app" 2>/dev/null || true
exit 0
SHOT
chmod +x "$work/shoot.sh"
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 800x600x24" "$work/shoot.sh" "$build/app/halvoris" "$out"
echo "written: $out"
