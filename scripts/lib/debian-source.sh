# Debian source packages fetched with a private apt state, so that the
# system's lists and cache stay untouched. Sourced by the scripts that build
# libraries from Debian's own sources (build-web-deps, fetch-box2d-source).
#   debian_source_setup DIR PKG the private state lives under DIR; its lists are
#                               fetched when they do not know PKG yet
#   debian_source_version PKG   the newest version the archive offers (empty: none)
#   debian_source_unpack PKG    downloads PKG's source into the current folder and unpacks it

debian_source_setup() {
  local apt_dir="$1"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
  sed -n 's/^Types: deb$/Types: deb-src/;p' /etc/apt/sources.list.d/debian.sources >"$apt_dir/parts/src.sources"
  debian_source_apt_opts=(-o "Dir::Etc::SourceParts=$apt_dir/parts" -o "Dir::Etc::SourceList=/dev/null"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
  if [ -z "$(debian_source_version "$2")" ]; then
    apt-get "${debian_source_apt_opts[@]}" update -qq >&2
  fi
}

debian_source_version() {
  apt-cache "${debian_source_apt_opts[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1
}

debian_source_unpack() {
  apt-get "${debian_source_apt_opts[@]}" source --download-only -qq "$1" >&2
  local dsc
  for dsc in "$1"_*.dsc; do
    dpkg-source -x --no-check "$dsc" >/dev/null
  done
}
