#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the Debian package,
# then checks what a desktop needs: the desktop entry, the icons, the
# assets, a binary that runs from there, and package dependencies found by
# the shared-library scan.
set -euo pipefail
build=$(realpath "${1:?usage: check_package.sh BUILD_DIR}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
for f in bin/cattranslator share/applications/cattranslator.desktop \
         share/icons/hicolor/48x48/apps/cattranslator.png \
         share/icons/hicolor/scalable/apps/cattranslator.svg \
         share/cattranslator/assets/config/bellwick.json; do
  [ -e "$scratch/usr/$f" ] || { echo "missing after install: $f"; exit 1; }
done
desktop-file-validate "$scratch/usr/share/applications/cattranslator.desktop"
file "$scratch/usr/share/icons/hicolor/48x48/apps/cattranslator.png" | grep -q "48 x 48" || { echo "icon is not 48 x 48"; exit 1; }

# The installed binary finds the installed assets.
printf 'at 1 call PopMessage.Show installed\n' > "$scratch/s.scn"
out=$(cd / && "$scratch/usr/bin/cattranslator" --headless --script "$scratch/s.scn")
grep -q "trace toast installed" <<<"$out" || { echo "installed binary did not run"; exit 1; }
"$scratch/usr/bin/cattranslator" --version | grep -q "Cat Translator" || { echo "no version"; exit 1; }

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >/dev/null)
deb=$(ls "$scratch"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl2 libopenal libsqlite3 libsndfile; do
  grep -q "$lib" <<<"$depends" || { echo "package does not depend on $lib"; exit 1; }
done
contents=$(dpkg-deb -c "$deb")
grep -q "./usr/bin/cattranslator" <<<"$contents" || { echo "binary not in package"; exit 1; }
echo "package: ok"
