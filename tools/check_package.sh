#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the Debian package,
# then checks what a desktop needs: the desktop entry, the software
# centres' metadata, the icons, the assets, a binary that runs from there,
# package dependencies (the shared-library scan's and those opened at run
# time), the copyright file's paths, the changelog and lintian's verdict.
set -euo pipefail
build=$(realpath "${1:?usage: check_package.sh BUILD_DIR}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# What the install takes, whatever was built before (tools/run.sh builds
# the program alone).
cmake --build "$build" --target cattranslator ct_package_docs >/dev/null

cmake --install "$build" --prefix "$scratch/usr" >/dev/null
for f in bin/cattranslator share/applications/cattranslator.desktop \
         share/icons/hicolor/48x48/apps/cattranslator.png \
         share/icons/hicolor/scalable/apps/cattranslator.svg \
         share/cattranslator/assets/config/bellwick.json \
         share/doc/cattranslator/copyright share/doc/cattranslator/changelog.Debian.gz \
         share/man/man6/cattranslator.6.gz share/metainfo/com.bellwick.cattranslator.metainfo.xml; do
  [ -e "$scratch/usr/$f" ] || { echo "missing after install: $f"; exit 1; }
done
desktop-file-validate "$scratch/usr/share/applications/cattranslator.desktop"
# The metadata and its launchable desktop entry, offline (the screenshot
# addresses are the maker's site).
appstreamcli validate --no-net --pedantic "$scratch/usr/share/metainfo/com.bellwick.cattranslator.metainfo.xml" >/dev/null \
  || { appstreamcli validate --no-net --pedantic --explain "$scratch/usr/share/metainfo/com.bellwick.cattranslator.metainfo.xml"; exit 1; }
appstreamcli validate-tree --no-net "$scratch" >/dev/null || { appstreamcli validate-tree --no-net "$scratch"; exit 1; }
# The changelog parses and names this version.
version=$("$scratch/usr/bin/cattranslator" --version | grep -oE '[0-9]+\.[0-9]+\.[0-9]+' | head -1)
zcat "$scratch/usr/share/doc/cattranslator/changelog.Debian.gz" > "$scratch/changelog"
dpkg-parsechangelog -l "$scratch/changelog" -S Version | grep -q "^$version-" \
  || { echo "changelog.Debian.gz does not start with version $version"; exit 1; }
file "$scratch/usr/share/icons/hicolor/48x48/apps/cattranslator.png" | grep -q "48 x 48" || { echo "icon is not 48 x 48"; exit 1; }

# The man page renders cleanly and names every option --help lists.
man=$(zcat "$scratch/usr/share/man/man6/cattranslator.6.gz" | groff -man -Tutf8 -ww 2>"$scratch/man.err")
[ ! -s "$scratch/man.err" ] || { echo "man page warnings:"; cat "$scratch/man.err"; exit 1; }
for option in $("$scratch/usr/bin/cattranslator" --help | grep -oE '^  (-h,)?--[a-z-]+' | sed 's/.*--/--/'); do
  grep -q -- "$option" <<<"$(sed 's/\x1b\[[0-9;]*m//g; s/.\x08//g' <<<"$man")" || { echo "man page lacks $option"; exit 1; }
done
head -1 "$scratch/usr/share/doc/cattranslator/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  || { echo "copyright file is not machine-readable"; exit 1; }

# The fonts are links to Debian's fonts-comfortaa.
for font in Comfortaa-Regular.ttf Comfortaa-Bold.ttf; do
  [ -f "$scratch/usr/share/cattranslator/assets/fonts/$font" ] || { echo "font $font does not resolve"; exit 1; }
done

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
# Links open with xdg-open (xdg-utils); the fonts are fonts-comfortaa's.
for dep in libsdl2-2.0 libsdl2-ttf libsdl2-image libopenal libsndfile libcurl4 libkissfft-float \
           fonts-comfortaa xdg-utils; do
  grep -qE "(^|, )$dep" <<<"$depends" || { echo "package does not depend on $dep"; exit 1; }
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/cattranslator ./usr/share/doc/cattranslator/copyright ./usr/share/doc/cattranslator/changelog.Debian.gz \
         ./usr/share/man/man6/cattranslator.6.gz ./usr/share/metainfo/com.bellwick.cattranslator.metainfo.xml; do
  grep -q "$f" <<<"$contents" || { echo "$f not in package"; exit 1; }
done

# Every path pattern of the copyright file names files the package holds.
paths=$(awk '{print $6}' <<<"$contents" | sed 's|^\./||')
awk '/^Files:/ {sub(/^Files:/, ""); on=1} /^[A-Z][A-Za-z-]*:/ && !/^Files:/ {on=0} on {print}' \
    "$scratch/usr/share/doc/cattranslator/copyright" | tr ' ' '\n' | grep -v '^$' | while read -r pattern; do
  [ "$pattern" = "*" ] && continue
  regex="^$(sed 's/[.]/\\./g; s/[*]/.*/g' <<<"$pattern")\$"
  grep -qE "$regex" <<<"$paths" || { echo "copyright names $pattern, which the package does not hold"; exit 1; }
done

# lintian (where Debian has it: tools/setup.sh installs it) finds nothing.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" || { echo "lintian reports the above"; exit 1; }
else
  echo "check_package: no lintian here; skipped"
fi
echo "package: ok"
