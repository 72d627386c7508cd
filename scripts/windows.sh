#!/usr/bin/env bash
# The 32-bit Windows build: cross-built with Debian's mingw-w64, tested under Wine, packaged with NSIS.
#   scripts/windows.sh setup|build|test|package
# Everything it builds or caches sits in $WINDOWS_BUILD_DIR (default build-windows/): the dependencies
# cross-built from Debian's source archive under deps/, the project beside them.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bw=${WINDOWS_BUILD_DIR:-$top/build-windows}
deps=$bw/deps
prefix=$deps/prefix
triplet=i686-w64-mingw32
jobs=${JOBS:-6}

packages=(
  g++-mingw-w64-i686 mingw-w64-tools libz-mingw-w64-dev binutils-mingw-w64-i686
  wine wine32:i386 nsis locales dpkg-dev cmake ninja-build pkg-config firebird-dev
  xvfb xauth fonts-wqy-zenhei
  # The stand-in gds32.dll for the database tests: a Winelib DLL over Debian's 32-bit client library.
  gcc-multilib wine32-tools:i386 libwine-dev:i386 libfbclient2:i386
)

sudo_if() { if [ "$(id -u)" -ne 0 ]; then sudo "$@"; else "$@"; fi; }
apt_get() {
  sudo_if env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=1800 "$@"
}
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

setup() {
  local update=0
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    sudo_if dpkg --add-architecture i386
    update=1
  fi
  # Source entries for the machine's own suites, so that `apt-get source` reaches them.
  if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        sudo_if tee /etc/apt/sources.list.d/halvoris-deb-src.sources >/dev/null
    else
      grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
        sudo_if tee /etc/apt/sources.list.d/halvoris-deb-src.list >/dev/null
    fi
    update=1
  fi
  local missing=()
  for p in "${packages[@]}"; do installed "$p" || missing+=("$p"); done
  if [ ${#missing[@]} -gt 0 ] || [ "$update" = 1 ]; then
    apt_get update -qq
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}" >&2
    apt_get install -y -qq --no-install-recommends "${missing[@]}" >&2
  fi
  # Wine takes its ANSI code page from the locale: zh_CN.UTF-8 gives 936, as on a Chinese Windows.
  if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
    if grep -q '^# *zh_CN.UTF-8 UTF-8' /etc/locale.gen; then
      sudo_if sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
    elif ! grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen; then
      echo 'zh_CN.UTF-8 UTF-8' | sudo_if tee -a /etc/locale.gen >/dev/null
    fi
    sudo_if locale-gen >/dev/null
  fi
}

# Built again when the toolchain file changes: its flags must be the same in every library.
toolchain_stamp() { sha256sum "$top/cmake/mingw-i686.cmake" | cut -d' ' -f1; }

# The folder of a package's source from Debian's source archive, fetched once into $deps/src.
source_folder() {
  local package=$1 src
  mkdir -p "$deps/src"
  src=$(find "$deps/src" -maxdepth 1 -type d -name "$package-*" | head -n1)
  if [ -z "$src" ]; then
    (cd "$deps/src" && apt-get source -qq "$package" >/dev/null 2>&1) || {
      echo "apt-get source $package failed" >&2
      return 1
    }
    src=$(find "$deps/src" -maxdepth 1 -type d -name "$package-*" | head -n1)
  fi
  echo "$src"
}

# Runs a dependency's build commands ("$@") into its log; a stamp file marks it built.
build_logged() {
  local package=$1
  shift
  local log=$deps/$package.log
  "$@" >"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    return 1
  }
  toolchain_stamp >"$deps/$package.done"
}

built() { [ "$(cat "$deps/$1.done" 2>/dev/null)" = "$(toolchain_stamp)" ]; }

# One CMake dependency from Debian's source archive: fetched once, built once.
cross_build_source() {
  local package=$1
  shift
  built "$package" && return 0
  local src
  src=$(source_folder "$package")
  echo "cross-building $package from $src" >&2
  rm -rf "$deps/build/$package"
  cmake_steps() {
    cmake -S "$src" -B "$deps/build/$package" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" -DHALVORIS_WINDOWS_PREFIX="$prefix" \
      -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" &&
      cmake --build "$deps/build/$package" --parallel "$jobs" &&
      cmake --install "$deps/build/$package"
  }
  build_logged "$package" cmake_steps "$@"
}

# Nettle, for SHA-256 and base64: its own configure script, the static library and its headers
# only; no public-key part (hogweed), which would need GMP. The Debian patches leave autoheader's
# stamp older than configure.ac: the generated files are used as they come.
cross_build_nettle() {
  built nettle && return 0
  local src
  src=$(source_folder nettle)
  echo "cross-building nettle from $src" >&2
  rm -rf "$deps/build/nettle"
  mkdir -p "$deps/build/nettle"
  nettle_steps() {
    (cd "$deps/build/nettle" &&
      "$src/configure" --host="$triplet" --prefix="$prefix" CC="$triplet-gcc-posix" --enable-static \
        --disable-shared --disable-public-key --disable-documentation --disable-openssl --disable-assembler &&
      make -j "$jobs" AUTOCONF=true AUTOHEADER=true libnettle.a &&
      make AUTOCONF=true AUTOHEADER=true install-headers install-static install-pkgconfig)
  }
  build_logged nettle nettle_steps
}

dependencies() {
  export HALVORIS_WINDOWS_PREFIX=$prefix
  cross_build_source libzip -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DBUILD_TOOLS=OFF \
    -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DZLIB_LIBRARY=/usr/$triplet/lib/libz.a \
    -DZLIB_INCLUDE_DIR=/usr/$triplet/include
  cross_build_source pugixml
  # Header-only: its install puts the headers and the CMake package file into the prefix.
  cross_build_source nlohmann-json3 -DJSON_BuildTests=OFF -DJSON_Install=ON
  cross_build_source googletest -Dgtest_disable_pthreads=OFF
  cross_build_nettle
}

# The client API's headers only: the client library itself is loaded at run time. A folder of its
# own keeps the machine's /usr/include out of the cross build. Copied on every build, so that a
# header the sources start to use arrives without a rebuild of the dependencies.
api_headers() {
  mkdir -p "$prefix/include/firebird-api"
  cp /usr/include/ibase.h /usr/include/iberror.h "$prefix/include/firebird-api/"
}

wine_env() { export WINEPREFIX=$bw/wineprefix WINEDEBUG=-all WINEARCH=win32 LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8; }

# The engine of the database tests under Wine, in $bw/firebird-i386/: Debian's i386 embedded engine,
# extracted from its packages (never installed: the machine's amd64 engine stays as it is), under a
# root of its own that $FIREBIRD names; and the stand-in gds32.dll (testkit/wine_client/), a Winelib
# DLL forwarding the client API to Debian's 32-bit libfbclient.so.2.
engine_root=$bw/firebird-i386/root
stand_in=$bw/firebird-i386/gds32.dll

i386_engine() {
  local fb=$bw/firebird-i386 debs=$bw/firebird-i386/debs
  local version
  version=$(dpkg-query -W -f='${Version}' libfbclient2:i386)
  if [ "$(cat "$fb/engine.done" 2>/dev/null)" != "$version" ]; then
    rm -rf "$debs" "$fb/files"
    mkdir -p "$debs" "$fb/files"
    # The versions of the installed i386 client, so that client and engine match.
    (cd "$debs" && apt-get download -q "firebird3.0-server-core:i386=$version" "libib-util:i386=$version" \
      >/dev/null 2>&1) || { echo "apt-get download of the i386 Firebird engine failed" >&2; return 1; }
    local deb
    for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$fb/files"; done
    echo "$version" >"$fb/engine.done"
  fi
  # The root: the engine's modules copied (the engine takes a symlinked module for another one's),
  # Debian's configuration, the engine plugin named by its path (the client looks for plugins in the
  # folders it was built with, where the i386 engine is not installed).
  local lib=$fb/files/usr/lib/i386-linux-gnu/firebird/3.0
  rm -rf "$engine_root"
  mkdir -p "$engine_root/lib"
  cp -rL "$lib/plugins" "$lib/intl" "$engine_root/"
  cp "$fb/files/usr/lib/i386-linux-gnu/libib_util.so" "$engine_root/lib/"
  cp /usr/lib/i386-linux-gnu/firebird/3.0/firebird.msg "$engine_root/"
  : >"$engine_root/firebird.conf"
  : >"$engine_root/databases.conf"
  { cat /etc/firebird/3.0/plugins.conf; printf 'Plugin = Engine12 {\n\tModule = %s/plugins/libEngine12\n}\n' "$engine_root"; } \
    >"$engine_root/plugins.conf"
  # The stand-in, built when its sources change (a second; no warnings allowed).
  local src=$top/testkit/wine_client stamp
  stamp=$(cat "$src"/gds32.c "$src"/gds32.spec | sha256sum | cut -d' ' -f1)
  if [ "$(cat "$fb/gds32.done" 2>/dev/null)" != "$stamp" ] || [ ! -f "$stand_in" ]; then
    winegcc -m32 -shared -O2 -Wall -Wextra -Werror -o "$fb/gds32.dll.so" "$src/gds32.c" "$src/gds32.spec"
    # Wine loads a Winelib DLL by the file name it is given, whatever it ends in.
    mv "$fb/gds32.dll.so" "$stand_in"
    echo "$stamp" >"$fb/gds32.done"
  fi
  write_wine_env
}

# build-windows/wine-env.sh, sourced by bash (by the tests and by scripts outside the project): what
# the Windows programs need under Wine to reach the embedded engine through the stand-in, from any
# program folder. Its own lock folder keeps the engine apart from Linux programs' engines.
write_wine_env() {
  local dos_stand_in
  dos_stand_in="Z:$(echo "$stand_in" | tr / '\\')"
  cat >"$bw/wine-env.sh" <<ENV
# Sourced by bash: the Windows programs under Wine, with the embedded Firebird engine (written by
# scripts/windows.sh).
export WINEPREFIX='$bw/wineprefix' WINEARCH=win32 WINEDEBUG=-all
# Code page 936, as on a Chinese Windows.
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export HALVORIS_FBCLIENT='$dos_stand_in'
export FIREBIRD='$engine_root'
export FIREBIRD_LOCK='$bw/firebird-i386/lock'
mkdir -p "\$FIREBIRD_LOCK"
ENV
}

build() {
  setup
  dependencies
  api_headers
  i386_engine
  # The tests are listed at build time by running them under Wine.
  wine_env
  [ -d "$WINEPREFIX" ] || fresh_prefix
  # The toolchain's flags are read when the cache is made: a changed file makes it anew.
  local stamp
  stamp=$(sha256sum "$top/cmake/mingw-i686.cmake" | cut -d' ' -f1)
  if [ "$(cat "$bw/toolchain.stamp" 2>/dev/null)" != "$stamp" ]; then
    rm -f "$bw/CMakeCache.txt"
    echo "$stamp" >"$bw/toolchain.stamp"
  fi
  PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$prefix/share/pkgconfig:/usr/$triplet/lib/pkgconfig" \
    cmake -S "$top" -B "$bw" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" -DHALVORIS_WINDOWS_PREFIX="$prefix" \
    -DPKG_CONFIG_ARGN=--static -DFIREBIRD_INCLUDE_DIR="$prefix/include/firebird-api" -DHALVORIS_GUI=OFF >/dev/null
  cmake --build "$bw" --parallel "$jobs"
  check_imports "$bw"/app/*.exe
}

# Only Windows' own DLLs may stand in a program's import table: Wine would hide a missing one.
check_imports() {
  local allowed='^(kernel32|user32|advapi32|shell32|ole32|msvcrt|ws2_32|bcrypt|shlwapi|crypt32|gdi32|comdlg32|version|userenv|secur32|rpcrt4|oleaut32|comctl32|imm32)\.dll$'
  local bad=0 exe dll
  for exe in "$@"; do
    while read -r dll; do
      if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
        echo "$exe imports $dll, which Windows does not have" >&2
        bad=1
      fi
    done < <($triplet-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
  done
  return "$bad"
}

# A fresh Wine prefix whose ANSI code page is 936.
fresh_prefix() {
  wine_env
  mkdir -p "$bw"
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
}

# The Firebird server of the server tests (the Linux one: the Windows programs reach it through the
# stand-in), installed as ./run test installs it, its SYSDBA password preseeded; no service started.
setup_server() {
  if ! installed firebird3.0-server; then install_server; fi
  sudo_if env ISC_PASSWORD="${ISC_PASSWORD:-quillfern}" "$top/scripts/server_login.sh"
}
install_server() {
  echo "firebird3.0-server shared/firebird/sysdba_password/first_install password ${ISC_PASSWORD:-quillfern}" |
    sudo_if debconf-set-selections
  local made=0
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | sudo_if tee /usr/sbin/policy-rc.d >/dev/null
    sudo_if chmod +x /usr/sbin/policy-rc.d
    made=1
  fi
  apt_get install -y -qq --no-install-recommends firebird3.0-server >&2
  if [ "$made" = 1 ]; then sudo_if rm -f /usr/sbin/policy-rc.d; fi
  sudo_if /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || true
}

test_windows() {
  setup
  setup_server
  fresh_prefix
  build
  # Every test reaches the embedded engine through the stand-in client library; the server tests
  # reach a Firebird server of their own on 127.0.0.1 (HALVORIS_WINE_SERVER_PORT, default 3053).
  local port=${HALVORIS_WINE_SERVER_PORT:-3053}
  # Folders the programs make under Wine get the mode bits umask leaves: the server, which runs as
  # user firebird, creates its databases in the tests' folders. Those are made in a temporary folder
  # of the run's own under /tmp, not in the Wine prefix's, which lies in the clone, where that user
  # may not enter (a clone under /root). The window's tests draw on an X server of their own.
  local temp rc=0
  temp=$(mktemp -d /tmp/halvoris-wine-tests.XXXXXX)
  chmod 1777 "$temp"
  (
    # shellcheck source=/dev/null
    source "$bw/wine-env.sh"
    umask 000
    HALVORIS_TEST_TEMP="Z:$(echo "$temp" | tr / '\\')" FIREBIRD_PORT=$port HALVORIS_TEST_SERVER=localhost/$port \
      xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir "$bw" --output-on-failure -j "$jobs" "$@"
  ) || rc=$?
  rm -rf "$temp"
  [ "$rc" = 0 ] || return "$rc"
  # The contract of wine-env.sh, on a database the Linux programs make (built here when missing).
  local linux=${BUILD_DIR:-$top/build}
  if [ ! -x "$linux/testkit/halvoris-demo-db" ] || [ ! -x "$linux/app/halvoris-cli" ]; then
    BUILD_DIR=$linux "$top/run" build
  fi
  "$top/tests/app/cli/wine_env_contract.sh" "$bw" "$linux"
}

# The installer is built with the programs (target `installer`): here it is only named.
package() {
  build
  local setup
  setup=$(ls -t "$bw"/Halvoris-*-setup.exe 2>/dev/null | head -n1)
  [ -n "$setup" ] || { echo "no installer was built" >&2; return 1; }
  echo "$setup"
}

cmd=${1:-}
shift || true
case "$cmd" in
  setup) setup ;;
  build) build ;;
  test) test_windows "$@" ;;
  package) package ;;
  *) echo "usage: scripts/windows.sh setup|build|test|package" >&2; exit 2 ;;
esac
