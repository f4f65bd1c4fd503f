#!/usr/bin/env bash
# What a Linux site installs, tried as it would be: the Debian package built by cpack, unpacked with
# dpkg-deb into a root of its own (it is never installed on this machine), its contents, dependencies
# and run paths checked, and its vantrel-host run against the sample database under Xvfb; then the
# same for `cmake --install` into a prefix that is moved elsewhere afterwards. Each query must give
# the grid and chart that the build tree's host gives, pixel for pixel.
#   package.sh BUILD SOURCE OUTPUT
set -euo pipefail
BUILD=${1:?build folder} SRC=${2:?source folder} OUT=${3:?output folder}
HOST=$BUILD/vantrel-host
. "$SRC/tests/e2e/lib.sh"
e2e_init
BUILD=$(cd "$BUILD" && pwd)

# Places in the analysis form's client area (analysis/FrmVantrel.ui; 770 x 446).
FORM_W=770 FORM_H=446
RESULT=(2 43 766 360) # the grid and the chart

# Packaging ---------------------------------------------------------------------------------------
(cd "$BUILD" && cpack -G DEB -D CPACK_OUTPUT_FILE_PREFIX="$WORK/packages" >"$OUT/cpack.log" 2>&1) || { cat "$OUT/cpack.log" >&2; e2e_fail "cpack"; }
deb=$(ls "$WORK"/packages/vantrel_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || e2e_fail "no vantrel_<version>_amd64.deb in $(ls "$WORK/packages")"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||; s|/$||' | sort >"$OUT/contents.txt"
for f in usr/bin/vantrel-host usr/lib/vantrel/libVantrel.so usr/lib/vantrel/sqldrivers/libvantrelfb.so \
         usr/share/doc/vantrel/README.md usr/share/doc/vantrel/examples/dbxconnections.ini \
         usr/share/doc/vantrel/examples/dbxdrivers.ini; do
  grep -qx "$f" "$OUT/contents.txt" || e2e_fail "the package lacks $f"
done
# Nothing of the build machine's: no tests, no benchmarks, nothing outside /usr.
if grep -vE '^(usr|usr/(bin|lib|share)(/.*)?)$' "$OUT/contents.txt" | grep -q .; then
  e2e_fail "unexpected files in the package: $(grep -vE '^(usr|usr/(bin|lib|share)(/.*)?)$' "$OUT/contents.txt")"
fi
grep -qE 'tst_|bench_|fixture' "$OUT/contents.txt" && e2e_fail "tests or benchmarks in the package"

depends=$(dpkg-deb -f "$deb" Depends)
echo "package: Depends: $depends"
for d in libc6 libqt6core6 libqt6widgets6 libqt6sql6 libqt6printsupport6 libfbclient2 fonts-arphic-uming qt6-translations-l10n; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depends" || e2e_fail "Depends lacks $d: $depends"
done

root=$WORK/root
dpkg-deb -x "$deb" "$root"
for f in "$root"/usr/bin/vantrel-host "$root"/usr/lib/vantrel/libVantrel.so "$root"/usr/lib/vantrel/sqldrivers/libvantrelfb.so; do
  if readelf -d "$f" | grep -E 'RPATH|RUNPATH'; then e2e_fail "$f has a run path"; fi
  if strings -a "$f" | grep -qF "$BUILD"; then e2e_fail "$f names the build folder $BUILD"; fi
done
grep -rqF "$BUILD" "$root/usr/share" && e2e_fail "the documents name the build folder"

# The same query through three hosts -------------------------------------------------------------
e2e_start_x
[ -n "${WORK:-}" ] || e2e_fail "no work folder"
mkdir -p "$WORK/lock" "$WORK/config/Vantrel"
export FIREBIRD_LOCK=$WORK/lock XDG_CONFIG_HOME=$WORK/config
"$SRC/sampledb/make-sample.sh" "$WORK/sample.fdb" >/dev/null

# query HOST DRIVER_LIBRARY NAME: year 2025, account 7111, the query button; the grid and chart in
# $OUT/NAME.png.
query() {
  local host=$1 driver=$2 name=$3
  "$SRC/sampledb/write-definitions.sh" "$WORK" "$WORK/sample.fdb" "$WORK/unused" >/dev/null
  sed -i "s|^LibraryName=.*|LibraryName=$driver|" "$WORK/dbxdrivers.ini"
  e2e_settings "$WORK/dbxconnections.ini" "$WORK/dbxdrivers.ini"
  HOST=$host
  e2e_start_host
  win=$(e2e_window '收入費用分析') || e2e_fail "$name: no dialog window"
  e2e_frame "$win" "$FORM_W" "$FORM_H" || e2e_fail "$name: the dialog is not a framed $FORM_W x $FORM_H form"
  e2e_focus "$win"
  e2e_type 2025
  e2e_keys Return
  e2e_type 7111
  e2e_keys Return Return space
  # Until the chart shows its bars and the picture stops changing.
  local before=$WORK/before.png now=$WORK/now.png
  : >"$before"
  e2e_until "$E2E_TIMEOUT" settled "$before" "$now" || e2e_fail "$name: the query showed nothing"
  cp "$now" "$OUT/$name.png"
  e2e_keys Tab space
  e2e_expect_host_output "ShowDlg returned 0"
}

settled() {
  e2e_capture || return 1
  e2e_crop "$SCREEN" "$(e2e_form_rect "$win" "${RESULT[@]}")" "$2" || return 1
  [ "$(e2e_bars "$2" "$(identify -format '%wx%h+0+0' "$2")" '#0000FF')" -gt 0 ] || return 1
  if [ -s "$1" ] && e2e_same "$1" "$2"; then return 0; fi
  cp "$2" "$1"
  sleep 0.3
  return 1
}

query "$BUILD/vantrel-host" "$BUILD/sqldrivers/libvantrelfb.so" build-tree
query "$root/usr/bin/vantrel-host" libvantrelfb.so package
e2e_same "$OUT/build-tree.png" "$OUT/package.png" || e2e_fail "the package's query differs from the build tree's"

prefix=$WORK/prefix
cmake --install "$BUILD" --prefix "$prefix" >/dev/null || e2e_fail "cmake --install"
mv "$prefix" "$WORK/moved"
query "$WORK/moved/bin/vantrel-host" libvantrelfb.so installed-and-moved
e2e_same "$OUT/build-tree.png" "$OUT/installed-and-moved.png" || e2e_fail "the moved install's query differs from the build tree's"
echo "package: the package and a moved install give the build tree's twelve totals; pictures in $OUT"
