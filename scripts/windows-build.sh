#!/usr/bin/env bash
# Cross-builds the tree for 64-bit Windows with MinGW-w64 into build/windows
# and runs the model, engine and tool tests under Wine, then checks that
# projects and exports written by one platform's build open in the other's.
# Installs what is missing (run as root). Exits non-zero on any failure.
#
#   ORVEL_WINDOWS_BUILD_DIR  build folder (default build/windows)
#   ORVEL_LINUX_BUILD_DIR    Linux build whose orvel tool the file exchange
#                            uses (default build/release; skipped if absent)
#   ORVEL_WINDOWS_JOBS       parallel jobs (default 2)
#
# The image and codec libraries Debian does not ship for the cross compiler
# (libpng, libjpeg, FLAC, Ogg, Vorbis) are built once from Debian's source
# packages and kept in ${XDG_CACHE_HOME:-~/.cache}/orvel-windows, one folder
# per package and Debian version.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=${ORVEL_WINDOWS_BUILD_DIR:-build/windows}
linux_build=${ORVEL_LINUX_BUILD_DIR:-build/release}
jobs=${ORVEL_WINDOWS_JOBS:-2}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/orvel-windows
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32

step() { printf '\n== %s (%s)\n' "$1" "$(date -u +%T)"; }

# --- Packages ----------------------------------------------------------------
step "Packages"
packages=(
  build-essential cmake ninja-build pkg-config ccache dpkg-dev
  mingw-w64 gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  wine64 googletest juce-modules-source
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Source packages need a deb-src entry; add one beside the binary entries if
# there is none.
need_update=0
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "Adding a deb-src entry"
  cat > /etc/apt/sources.list.d/orvel-deb-src.sources <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  need_update=1
fi
if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- Cross-built libraries from Debian's source packages ---------------------
prefixes=()
# [extra_headers=...] [after_install=FUNCTION] cross_package SOURCE-PACKAGE
# [CMAKE-ARGS...]: builds the static library of a Debian source package with
# the cross compiler unless the cache holds it; extra_headers names source
# headers to install besides, after_install is called with the prefix.
cross_package() {
  local source=$1; shift
  local dsc version prefix work
  dsc=$(apt-get source --print-uris -qq "$source" | grep -o "[^ /']*\.dsc" | head -1)
  [ -n "$dsc" ] || { echo "No source package $source" >&2; return 1; }
  version=${dsc#*_}; version=${version%.dsc}; version=${version//%2[bB]/+}
  prefix=$cache/$source-$version
  if [ ! -f "$prefix/.complete" ]; then
    echo "Building $source $version for Windows"
    work=$cache/work/$source
    rm -rf "$work" "$prefix"; mkdir -p "$work"
    (cd "$work" && apt-get source -qq "$source=${version}" >/dev/null 2>&1) \
      || (cd "$work" && apt-get source -qq "$source")
    local dir; dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -1)
    nice -n 5 cmake -S "$dir" -B "$dir/build-windows" -G Ninja -Wno-dev \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DBUILD_SHARED_LIBS=OFF -DORVEL_WINDOWS_PREFIXES="$(IFS=";"; echo "${prefixes[*]:-}")" "$@" >/dev/null
    nice -n 5 cmake --build "$dir/build-windows" -j"$jobs" >/dev/null
    cmake --install "$dir/build-windows" >/dev/null
    for header in ${extra_headers:-}; do cp "$dir/$header" "$prefix/include/"; done
    if [ -n "${after_install:-}" ]; then "$after_install" "$prefix"; fi
    touch "$prefix/.complete"
    rm -rf "$work"
  fi
  prefixes+=("$prefix")
}

step "Libraries"
mkdir -p "$cache"
cross_package libogg -DINSTALL_DOCS=OFF
cross_package libvorbis
cross_package flac -DWITH_OGG=OFF -DWITH_STACK_PROTECTOR=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
  -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF
cross_package libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
# The framework reads JPEG through the library's internal header too (Debian
# installs it on Linux), and declares the library's boolean inside its own
# namespace, after windows.h has declared the same type globally: keep the
# library's typedef instead of skipping it then.
jpeg_boolean_everywhere() { sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1|' "$1/include/jconfig.h"; }
extra_headers=jpegint.h after_install=jpeg_boolean_everywhere cross_package libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF

# --- Wine --------------------------------------------------------------------
# Test programs run under Wine, also during the build (test discovery).
export WINEDEBUG=-all
export WINEPREFIX=$cache/wineprefix
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installer prompts
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
if [ ! -f "$WINEPREFIX/.orvel-ready" ]; then
  step "Wine prefix"
  "$wine" wineboot --init
  # A program that crashes ends with an error (and fails its test) instead
  # of starting the debugger, which would wait until the test's time is up.
  "$wine" reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f
  "$wineserver" -w
  touch "$WINEPREFIX/.orvel-ready"
fi
# One server for the whole run: started on demand, it would end between two
# test programs and race with the start of the next one. The first program
# of a server starts Wine's own services, which keep its standard output
# open: started here with none, so that no build step or test waits for them.
"$wineserver" -k 2>/dev/null || true # a leftover of an interrupted run
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" wineboot </dev/null >/dev/null 2>&1

# --- Build -------------------------------------------------------------------
step "Configure"
export PKG_CONFIG_LIBDIR
PKG_CONFIG_LIBDIR=$(printf '%s/lib/pkgconfig:' "${prefixes[@]}")/usr/$triple/lib/pkgconfig
# The framework package (module sources and a build-host tool) lives in the
# host's library folder, which a cross build does not search.
juce_dir=$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig\.cmake$' | head -1)")
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DJUCE_DIR="$juce_dir" \
  -DORVEL_WINDOWS_PREFIXES="$(IFS=";"; echo "${prefixes[*]}")" \
  -DORVEL_GTEST_SOURCE_DIR=/usr/src/googletest \
  -DORVEL_BUILD_BENCH=OFF \
  -DORVEL_FIXTURES_DIR="${ORVEL_FIXTURES_DIR:-$root/../shared/fixtures}"

step "Build"
nice -n 5 cmake --build "$build" -j"$jobs"

# --- Tests -------------------------------------------------------------------
step "Tests under Wine"
# Under load Wine now and then fails to start a test program at all (it ends
# in 0.01 s with no output); such a test gets one more try. A real failure
# fails both.
ctest --test-dir "$build" --output-on-failure -j"$jobs" --repeat until-pass:2

step "Files across platforms"
./scripts/cross-platform-files.sh "$build/tools/orvel.exe" "$linux_build/tools/orvel"

step "Done"
