#!/bin/sh
# Installs the built library into a temporary prefix, runs the installed qvdecode from
# there (no loader path set, also after moving the prefix), builds a host outside the
# tree twice, with pkg-config and with find_package, and once more with the source tree
# added by add_subdirectory, and runs each.
#   install_test.sh BUILD_DIR SOURCE_DIR CXX [EXTRA_FLAGS]
set -eu
build="$1"; src="$2"; cxx="$3"; flags="${4:-}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
for f in include/qvdecoder.h; do [ -f "$tmp/prefix/$f" ] || { echo "not installed: $f"; exit 1; }; done
libdir=$(dirname "$(find "$tmp/prefix" -name libqvdecoder.so.1.0.0 | head -n1)")
[ -f "$libdir/libqvdecoder.so.1.0.0" ] || { echo "library not installed"; exit 1; }
[ "$(readlink "$libdir/libqvdecoder.so.1")" = libqvdecoder.so.1.0.0 ] || { echo "bad soname link"; exit 1; }
[ -L "$libdir/libqvdecoder.so" ] || { echo "no development link"; exit 1; }
# Only the public header is installed.
[ "$(find "$tmp/prefix" -name '*.h' | wc -l)" = 1 ] || { echo "headers other than qvdecoder.h installed"; exit 1; }

# The installed example host finds the library from its own folder, wherever the prefix is.
if [ -e "$build/qvdecode" ]; then
  for prefix in "$tmp/prefix" "$tmp/moved"; do
    [ "$prefix" = "$tmp/prefix" ] || mv "$tmp/prefix" "$prefix"
    out=$(env -u LD_LIBRARY_PATH "$prefix/bin/qvdecode" "$src/examples/images/qr.pgm") ||
      { echo "installed qvdecode failed in $prefix"; exit 1; }
    case "$out" in
      *"	qr	https://example.com/qvdecoder") ;;
      *) echo "installed qvdecode printed: $out"; exit 1 ;;
    esac
  done
  mv "$tmp/moved" "$tmp/prefix"
fi

export PKG_CONFIG_PATH="$libdir/pkgconfig"
cp "$src/tests/install/host.cpp" "$tmp/host.cpp"
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++17 -Wall -Wextra $flags "$tmp/host.cpp" -o "$tmp/host" \
    $(pkg-config --cflags qvdecoder) $(pkg-config --libs qvdecoder) -Wl,-rpath,"$libdir"
"$tmp/host"

mkdir "$tmp/cmake-host"
cmake -S "$src/tests/install" -B "$tmp/cmake-host" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$tmp/prefix" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$tmp/cmake-host" >/dev/null
"$tmp/cmake-host/host"

# The source tree inside a host project.
cmake -S "$src/tests/install/embed" -B "$tmp/embed" -DQV_SOURCE_TREE="$src" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$tmp/embed" -j4 >/dev/null
"$tmp/embed/host"
