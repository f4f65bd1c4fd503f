#!/usr/bin/env bash
# Firebird's client library for Windows, fbclient.dll, and isql.exe (for the Windows suites),
# cross-built with MinGW-w64 for one architecture from Debian's own source packages firebird3.0 and
# libtommath of the versions installed for the Linux side, and cached outside the clone.
#   windows/build-fbclient.sh ARCH      ARCH is x86_64 or i686; prints the folder on its last line:
#                                       bin/fbclient.dll, bin/isql.exe, licenses/ (what goes with the DLL)
# The cache is ${VANTREL_CACHE_DIR:-~/.cache/vantrel}/fbclient-<version>-<arch>-<hash of the versions,
# the source changes, the build files and the toolchain>; a folder is used only when it carries the
# .complete mark written after its install finished.
set -euo pipefail
arch=${1:?usage: build-fbclient.sh x86_64|i686}
case "$arch" in x86_64 | i686) ;; *) echo "build-fbclient: unknown architecture $arch" >&2; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
project=$here/fbclient
cache=${VANTREL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vantrel}
jobs=${VANTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}
triple=$arch-w64-mingw32
toolchain=$here/mingw-$arch.cmake

say() { echo "build-fbclient[$arch]: $*" >&2; }
step_start=$SECONDS
took() { say "$1 took $((SECONDS - step_start)) s"; step_start=$SECONDS; }

source_version() {
  dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null \
    || { say "$1 is not installed: the Windows client follows the Linux side's version"; exit 1; }
}
fbver=$(source_version libfbclient2)
tmver=$(source_version libtommath1)
devver=$(source_version firebird-dev)
# The OO API's generated header is taken from firebird-dev, made from the same source.
[ "$devver" = "$fbver" ] || { say "firebird-dev $devver and libfbclient2 $fbver differ"; exit 1; }
version=${fbver%%.ds*}

hash=$( {
  echo "firebird3.0 $fbver libtommath $tmver $arch"
  "$triple-g++-posix" --version | head -n 1
  cat "$0" "$project/CMakeLists.txt" "$project/autoconfig.h" "$project/mingw.patch" "$toolchain" \
    "$here/mingw-common.cmake"
} | sha256sum | cut -c1-12)
dest=$cache/fbclient-$version-$arch-$hash
mkdir -p "$cache"

# One builder per cache folder at a time; the others wait and then take its result.
exec 9>"$dest.lock"
flock 9
if [ -f "$dest/.complete" ]; then
  say "cached at $dest (checked in $((SECONDS - step_start)) s)"
  echo "$dest"
  exit 0
fi
say "no finished build in the cache: building Firebird $version's client for $triple into $dest"
rm -rf "$dest"
work=$cache/fbclient-work-$arch-$hash
rm -rf "$work"
mkdir -p "$work"

# Debian's source packages, fetched through a private source list made from the machine's own.
. "$here/debian-source.sh"
fb_orig=$(debian_source "$cache" firebird3.0 "$fbver")
tommath=$(debian_source "$cache" libtommath "$tmver")
took "the sources"

# The build's own copy of Firebird's tree (hard links: the shared unpacked source stays as Debian
# made it), with the two changes MinGW needs.
fb=$work/firebird
cp -al "$fb_orig" "$fb"
for f in $(sed -n 's|^+++ b/||p' "$project/mingw.patch"); do
  cp --remove-destination "$fb_orig/$f" "$fb/$f"
done
patch -s -d "$fb" -p1 <"$project/mingw.patch"

# What Debian's repacked tarball leaves out, made with the build machine's tools.
gen=$work/generated
mkdir -p "$gen/include/gen" "$gen/include/firebird" "$gen/winhdr" "$gen/icu" "$gen/yvalve" "$gen/isql"
cp "$project/autoconfig.h" "$gen/include/gen/autoconfig.h"
cp /usr/include/firebird/IdlFbInterfaces.h "$gen/include/firebird/"
# ICU's declarations: the client loads ICU at run time only, and not for a remote attach.
ln -s /usr/include/unicode "$gen/icu/unicode"
# The parser's token numbers, which the keyword table needs, as Firebird's POSIX build makes them.
mkdir -p "$work/btyacc"
cp -r "$fb/extern/btyacc/." "$work/btyacc/"
make -s -C "$work/btyacc" >"$work/btyacc.log" 2>&1 || { cat "$work/btyacc.log" >&2; exit 1; }
(
  cd "$work/btyacc"
  sed -n '/%type .*/p' "$fb/src/dsql/parse.y" >types.y
  sed 's/%type .*//' "$fb/src/dsql/parse.y" >y.y
  ./btyacc -l -d -S "$fb/src/dsql/btyacc_fb.ske" y.y >parse.log 2>&1
  cp y_tab.h "$gen/include/gen/parse.h"
)
# Firebird includes some Windows headers in mixed case; MinGW-w64 ships them in lower case.
mingw_include=/usr/$triple/include
grep -rhoE '#include[[:space:]]*<[A-Za-z0-9_]+\.h>' "$fb/src" | sed -E 's/.*<([^>]+)>/\1/' | sort -u | while read -r h; do
  lower=$(echo "$h" | tr '[:upper:]' '[:lower:]')
  if [ "$h" != "$lower" ] && [ ! -e "$mingw_include/$h" ] && [ -e "$mingw_include/$lower" ]; then
    printf '/* MinGW-w64 names this header in lower case. */\n#include <%s>\n' "$lower" >"$gen/winhdr/$h"
  fi
done
# The embedded-SQL sources, through gpre against the database Firebird's own build makes for it
# (dialect 1, where double quotes are strings, as the sources expect; gpre reads the system tables'
# layout from it), with the flags Firebird's own build gives them.
mkdir -p "$work/gpre/lock"
export FIREBIRD_LOCK=$work/gpre/lock
(cd "$work/gpre" && isql-fb -q -b -user SYSDBA -i "$fb/src/dbs/metadata.sql" && ln -s metadata.fdb yachts.lnk) \
  >"$work/gpre.log" 2>&1 || { cat "$work/gpre.log" >&2; exit 1; }
for f in array blob; do
  gpre -m -z -n "$fb/src/yvalve/$f.epp" "$gen/yvalve/$f.cpp" -b "$work/gpre/" >>"$work/gpre.log" 2>&1 \
    || { cat "$work/gpre.log" >&2; exit 1; }
done
for f in isql show extract; do
  gpre -m -z -n -ocxx "$fb/src/isql/$f.epp" "$gen/isql/$f.cpp" -b "$work/gpre/" >>"$work/gpre.log" 2>&1 \
    || { cat "$work/gpre.log" >&2; exit 1; }
done
unset FIREBIRD_LOCK
took "the generated files"

build=$work/build
say "configuring"
cmake -S "$project" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_INSTALL_PREFIX="$dest" -DFB_SOURCE="$fb" -DFB_GENERATED="$gen" -DTOMMATH_SOURCE="$tommath" \
  >"$work/configure.log" 2>&1 || { tail -40 "$work/configure.log" >&2; say "configure failed"; exit 1; }
took "configure"
say "building with $jobs jobs"
cmake --build "$build" --parallel "$jobs" >"$work/build.log" 2>&1 \
  || { grep -E 'error|Error' "$work/build.log" | head -40 >&2; say "build failed (log: $work/build.log)"; exit 1; }
took "build"
cmake --install "$build" >/dev/null
# What goes wherever the DLL goes: Firebird's licences, what Debian's packaging says of every part's
# copyright, the source changes made here, and libtommath's licence.
licenses=$dest/licenses/firebird
mkdir -p "$licenses"
cp "$fb/builds/install/misc/IPLicense.txt" "$fb/builds/install/misc/IDPLicense.txt" \
  "$fb/doc/license/README.license.usage.txt" "$licenses/"
cp "$fb/debian/copyright" "$licenses/debian-copyright.txt"
cp "$project/mingw.patch" "$licenses/changes-for-mingw.patch"
cp "$tommath/LICENSE" "$licenses/libtommath-LICENSE.txt"
cat >"$licenses/README.txt" <<EOF
fbclient.dll is Firebird $version's client library, built from Debian's source package
firebird3.0 $fbver (and libtommath $tmver) with MinGW-w64, with the two changes in
changes-for-mingw.patch. Firebird is distributed under the InterBase Public License (IPLicense.txt)
and the Initial Developer's Public License (IDPLicense.txt); debian-copyright.txt lists the licences
of every part of its source. The source is Debian's: apt-get source firebird3.0=$fbver.
EOF
rm -rf "$work"
{ echo "fbclient $fbver libtommath $tmver for $triple"; } >"$dest/.complete"
took "install"
echo "$dest"
