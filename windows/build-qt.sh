#!/usr/bin/env bash
# The Qt that the Windows library is built against: qtbase from Debian's own source package of the
# Qt version the Linux build uses, cross-built with MinGW-w64 for one architecture and cached outside
# the clone.
#   windows/build-qt.sh ARCH      ARCH is x86_64 or i686; prints the Qt folder on its last line
# The cache is ${VANTREL_CACHE_DIR:-~/.cache/vantrel}/qt-<version>-<arch>-<hash of the configure line>;
# a folder is used only when it carries the .complete mark written after its install finished.
set -euo pipefail
arch=${1:?usage: build-qt.sh x86_64|i686}
case "$arch" in x86_64 | i686) ;; *) echo "build-qt: unknown architecture $arch" >&2; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
cache=${VANTREL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel}
jobs=${VANTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}
triple=$arch-w64-mingw32

say() { echo "build-qt[$arch]: $*" >&2; }
step_start=$SECONDS
took() { say "$1 took $((SECONDS - step_start)) s"; step_start=$SECONDS; }

debver=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) \
  || { say "qt6-base-dev is not installed: the cross Qt follows its version"; exit 1; }
version=${debver#*:}
version=${version%%[+-]*}

# Only what the project links (Core, Gui, Widgets, Sql, Test, PrintSupport) and the Windows platform
# plugin. Off, and why:
# - network, xml, dbus, concurrent, opengl, vulkan: not used; OpenGL and Vulkan need headers and
#   loaders a plain MinGW root lacks;
# - every SQL driver: the project ships its own; Debian's repack drops the bundled SQLite;
# - tabletevent: Debian's repack drops src/3rdparty/wintab;
# - direct2d and DirectWrite: without direct2d, Gui leaves out the DirectWrite font engine that
#   qwindows.dll and print support would still call (text goes through GDI);
# - zstd and ICU: no Windows builds of them here; every system_* library: the bundled copies are
#   built instead (zlib, png, jpeg, freetype, harfbuzz, pcre2, double-conversion).
# QT_LIBINFIX gives the DLLs names of their own (Qt6CoreVantrel.dll): a host that already loaded
# some other Qt 6 never lends us its Qt6Core.dll.
configure=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DQT_LIBINFIX=Vantrel
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DQT_BUILD_MANUAL_TESTS=OFF
  -DBUILD_WITH_PCH=ON
  -DFEATURE_network=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_sql=ON
  -DFEATURE_sql_sqlite=OFF
  -DFEATURE_sql_odbc=OFF
  -DFEATURE_sql_psql=OFF
  -DFEATURE_sql_mysql=OFF
  -DFEATURE_sql_ibase=OFF
  -DFEATURE_sql_oci=OFF
  -DFEATURE_sql_db2=OFF
  -DFEATURE_testlib=ON
  -DFEATURE_printsupport=ON
  -DFEATURE_widgets=ON
  -DFEATURE_tabletevent=OFF
  -DFEATURE_opengl=OFF
  -DINPUT_opengl=no
  -DFEATURE_opengl_dynamic=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_direct2d=OFF
  -DFEATURE_directwrite=OFF
  -DFEATURE_directwrite3=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF
)
toolchain=$here/mingw-$arch.cmake
hash=$( { echo "$debver $arch"; printf '%s\n' "${configure[@]}"; cat "$toolchain" "$here/mingw-common.cmake"; } \
  | sha256sum | cut -c1-12)
dest=$cache/qt-$version-$arch-$hash
mkdir -p "$cache"

# One builder per cache folder at a time; the others wait and then take its result.
exec 9>"$dest.lock"
flock 9
if [ -f "$dest/.complete" ]; then
  say "cached at $dest (checked in $((SECONDS - step_start)) s)"
  echo "$dest"
  exit 0
fi
say "no finished build in the cache: building Qt $version ($debver) for $triple into $dest"
rm -rf "$dest"

# Debian's source package, fetched through a private source list made from the machine's own.
. "$here/debian-source.sh"
src=$(debian_source "$cache" qt6-base "$debver")
took "the source"

build=$cache/build-qt-$version-$arch-$hash
rm -rf "$build"
# Qt's installed toolchain file records the path of ours: a copy in the cache outlives the clone.
tc_dir=$cache/toolchains/$hash
mkdir -p "$tc_dir"
cp "$toolchain" "$here/mingw-common.cmake" "$tc_dir/"
toolchain=$tc_dir/$(basename "$toolchain")
say "configuring"
cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$dest" \
  "${configure[@]}" >"$cache/configure-$arch-$hash.log" 2>&1 \
  || { tail -40 "$cache/configure-$arch-$hash.log" >&2; say "configure failed (log: $cache/configure-$arch-$hash.log)"; exit 1; }
took "configure"
say "building with $jobs jobs"
cmake --build "$build" --parallel "$jobs" >"$cache/build-$arch-$hash.log" 2>&1 \
  || { tail -40 "$cache/build-$arch-$hash.log" >&2; say "build failed (log: $cache/build-$arch-$hash.log)"; exit 1; }
took "build"
cmake --install "$build" >/dev/null
rm -rf "$build"
{ echo "qt6-base $debver for $triple"; printf '%s\n' "${configure[@]}"; } >"$dest/.complete"
took "install"
echo "$dest"
