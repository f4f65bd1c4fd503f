# Sourced by the cross builds: Debian's own source packages, fetched with apt-get source through a
# private source list made from the machine's own (hashes checked by apt), into the cache.
#   debian_source CACHE PACKAGE VERSION      unpacks PACKAGE=VERSION with Debian's patches applied
#                                           and prints its folder; one fetcher at a time per cache
debian_source() {
  local cache=$1 package=$2 version=$3
  local src_root=$cache/src
  local dir=$src_root/$package-$version
  mkdir -p "$src_root"
  (
    # Two builders (one per architecture) may ask for the same source at once.
    exec 8>"$src_root/.lock"
    flock 8
    [ -f "$dir/.extracted" ] && exit 0
    local apt_dir=$cache/apt
    rm -rf "$apt_dir" "$dir"
    mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$apt_dir/parts/debian.sources"
    fi
    if [ -f /etc/apt/sources.list ]; then
      sed -nE 's/^deb (\[[^]]*\] )?/deb-src \1/p' /etc/apt/sources.list >"$apt_dir/parts/debian.list"
    fi
    local apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/parts"
      -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "Debug::NoLocking=1")
    [ "$(id -u)" -ne 0 ] || apt_opts+=(-o "APT::Sandbox::User=root")
    echo "debian-source: fetching the source package $package=$version (apt-get source, private source list)" >&2
    apt-get -qq "${apt_opts[@]}" update >&2
    (cd "$src_root" && apt-get -qq "${apt_opts[@]}" source --download-only "$package=$version") >&2
    echo "debian-source: unpacking $package with Debian's patches" >&2
    dpkg-source --no-check -x "$src_root/${package}_${version#*:}.dsc" "$dir" >"$src_root/$package-unpack.log" 2>&1 \
      || { cat "$src_root/$package-unpack.log" >&2; echo "debian-source: unpacking $package failed" >&2; exit 1; }
    touch "$dir/.extracted"
  ) || return 1
  echo "$dir"
}
