#!/bin/sh
# Builds what the package holds, makes the Debian package into a temporary
# folder, checks its file list and dependencies, and runs the unpacked
# quorvex-cli without LD_LIBRARY_PATH (its RUNPATH finds the project's
# libraries). Arguments: build folder, ";"-separated targets, gui|nogui.
set -eu
build=$1
targets=$(printf '%s' "$2" | tr ';' ' ')
gui=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# shellcheck disable=SC2086
cmake --build "$build" --target $targets >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log"; exit 1; }
(cd "$tmp" && cpack -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1) ||
    { cat "$tmp/cpack.log"; exit 1; }
deb=$(ls "$tmp"/out/quorvex_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/files"

fail=0
want() {
    grep -qx "$1" "$tmp/files" || { echo "missing from the package: $1"; fail=1; }
}
want /usr/bin/quorvex-cli
for lib in sonvox mervo jalvo quorvex-print; do want "/usr/lib/quorvex/lib$lib.so"; done
for f in quorvex.png quorvex-48.png english.ini PlayButton.bmp; do want "/usr/share/quorvex/res/$f"; done
want /usr/share/applications/quorvex.desktop
want /usr/share/mime/packages/quorvex.xml
want /usr/share/icons/hicolor/256x256/apps/quorvex.png
want /usr/share/icons/hicolor/48x48/apps/quorvex.png
want /usr/share/man/man1/quorvex-cli.1.gz
want /usr/share/doc/quorvex/copyright
[ "$gui" = gui ] && want /usr/bin/quorvex
if grep -q 'CMakeLists.txt' "$tmp/files"; then echo "a build file is in the package"; fail=1; fi
# Every resource file of the source tree is installed.
for f in "$(dirname "$0")"/../res/*; do
    name=$(basename "$f")
    [ "$name" = CMakeLists.txt ] || want "/usr/share/quorvex/res/$name"
done

deps=$(dpkg-deb -f "$deb" Depends)
for dep in libavcodec libsdl2 libc6; do
    case "$deps" in *"$dep"*) ;; *) echo "Depends lacks $dep: $deps"; fail=1 ;; esac
done
[ "$(dpkg-deb -f "$deb" Section)" = video ] || { echo "section is not video"; fail=1; }

# The unpacked program runs on its RUNPATH alone.
dpkg-deb -x "$deb" "$tmp/root"
version=$(env -u LD_LIBRARY_PATH "$tmp/root/usr/bin/quorvex-cli" --version) ||
    { echo "the unpacked quorvex-cli does not run"; fail=1; }
case "$version" in "quorvex-cli "*) ;; *) echo "unexpected version line: $version"; fail=1 ;; esac
if env -u LD_LIBRARY_PATH ldd "$tmp/root/usr/bin/quorvex-cli" | grep -q 'not found'; then
    echo "libraries not found:"; env -u LD_LIBRARY_PATH ldd "$tmp/root/usr/bin/quorvex-cli"; fail=1
fi
exit $fail
