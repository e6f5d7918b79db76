#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the Debian package,
# then checks what a desktop needs: the desktop entry, the icons, the
# assets, a binary that runs from there, and package dependencies found by
# the shared-library scan.
set -euo pipefail
build=$(realpath "${1:?usage: check_package.sh BUILD_DIR}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# What the install takes, whatever was built before (tools/run.sh builds
# the program alone).
cmake --build "$build" --target cattranslator ct_man_page >/dev/null

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
for f in bin/cattranslator share/applications/cattranslator.desktop \
         share/icons/hicolor/48x48/apps/cattranslator.png \
         share/icons/hicolor/scalable/apps/cattranslator.svg \
         share/cattranslator/assets/config/bellwick.json \
         share/doc/cattranslator/copyright share/man/man6/cattranslator.6.gz; do
  [ -e "$scratch/usr/$f" ] || { echo "missing after install: $f"; exit 1; }
done
desktop-file-validate "$scratch/usr/share/applications/cattranslator.desktop"
file "$scratch/usr/share/icons/hicolor/48x48/apps/cattranslator.png" | grep -q "48 x 48" || { echo "icon is not 48 x 48"; exit 1; }

# The man page renders cleanly and names every option --help lists.
man=$(zcat "$scratch/usr/share/man/man6/cattranslator.6.gz" | groff -man -Tutf8 -ww 2>"$scratch/man.err")
[ ! -s "$scratch/man.err" ] || { echo "man page warnings:"; cat "$scratch/man.err"; exit 1; }
for option in $("$scratch/usr/bin/cattranslator" --help | grep -oE '^  (-h,)?--[a-z-]+' | sed 's/.*--/--/'); do
  grep -q -- "$option" <<<"$(sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' <<<"$man")" || { echo "man page lacks $option"; exit 1; }
done
head -1 "$scratch/usr/share/doc/cattranslator/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  || { echo "copyright file is not machine-readable"; exit 1; }

# The installed binary finds the installed assets. It runs with folders of
# its own and the network down: the shipped server addresses are not
# reached from a test.
printf 'at 1 call PopMessage.Show installed\n' > "$scratch/s.scn"
out=$(cd / && XDG_CONFIG_HOME="$scratch/xdg/config" XDG_DATA_HOME="$scratch/xdg/data" \
  XDG_STATE_HOME="$scratch/xdg/state" XDG_CACHE_HOME="$scratch/xdg/cache" \
  "$scratch/usr/bin/cattranslator" --headless --set network=none --script "$scratch/s.scn")
grep -q "trace toast installed" <<<"$out" || { echo "installed binary did not run"; exit 1; }
"$scratch/usr/bin/cattranslator" --version | grep -q "Cat Translator" || { echo "no version"; exit 1; }

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >/dev/null)
deb=$(ls "$scratch"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# SQLite is linked into the program (docs/engine.md): no package of it.
for lib in libsdl2-2.0 libsdl2-ttf libsdl2-image libopenal libsndfile libcurl4 libkissfft-float; do
  grep -q "$lib" <<<"$depends" || { echo "package does not depend on $lib"; exit 1; }
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/cattranslator ./usr/share/doc/cattranslator/copyright ./usr/share/man/man6/cattranslator.6.gz; do
  grep -q "$f" <<<"$contents" || { echo "$f not in package"; exit 1; }
done
echo "package: ok"
