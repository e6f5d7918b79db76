#!/usr/bin/env bash
# A data folder on a small tmpfs (64 KiB) filled a little more each run
# (needs root, or a machine that lets you mount): every run either saves
# its unlock, or says the disk is full (exit 3, the user told once), or
# cannot open the store and says so (exit 2); nothing saved earlier is ever
# lost. Usage: tools/full_disk.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
app=${1:-build}/app/cattranslator
scratch=$(mktemp -d)
mnt=$scratch/disk
mkdir -p "$mnt"
mount -t tmpfs -o size=64k tmpfs "$mnt" || { echo "full_disk: cannot mount a tmpfs here"; exit 1; }
trap 'umount "$mnt"; rm -rf "$scratch"' EXIT
data=$mnt/data
kept=()
for fill in 0 4 8 12 16 20 24 28 32 36 40 48; do
  rm -f "$mnt/filler"
  [ "$fill" -eq 0 ] || dd if=/dev/zero of="$mnt/filler" bs=1k count="$fill" 2>/dev/null || true
  printf 'at 1 call APPManager.UnlockMusic music%s\nat 3 quit\n' "$fill" > "$scratch/s.scn"
  status=0
  out=$("$app" --headless --script "$scratch/s.scn" --data-dir "$data" 2>&1) || status=$?
  case $status in
    0) grep -q "trace pref set music$fill \"1\"" <<<"$out" || { echo "full_disk: fill $fill: status 0 but no unlock"; exit 1; }
       kept+=("music$fill"); echo "full_disk: $fill KiB filled: saved" ;;
    3) grep -q "error preference store .*: set music$fill failed: database or disk is full" <<<"$out" \
         || { echo "full_disk: fill $fill: status 3 without its error line"; echo "$out"; exit 1; }
       grep -q "trace toast Your progress cannot be saved" <<<"$out" \
         || { echo "full_disk: fill $fill: the user was not told"; exit 1; }
       echo "full_disk: $fill KiB filled: not saved, said so (status 3)" ;;
    2) grep -q "cattranslator: cannot open preference store" <<<"$out" \
         || { echo "full_disk: fill $fill: status 2 without its line"; echo "$out"; exit 1; }
       echo "full_disk: $fill KiB filled: the store cannot open, said so (status 2)" ;;
    *) echo "full_disk: fill $fill: status $status"; echo "$out"; exit 1 ;;
  esac
done
rm -f "$mnt/filler"
printf 'at 1 dump prefs\n' > "$scratch/s.scn"
out=$("$app" --headless --script "$scratch/s.scn" --data-dir "$data")
for key in "${kept[@]}"; do
  grep -q "trace pref $key \"1\"" <<<"$out" || { echo "full_disk: $key was lost"; exit 1; }
done
echo "full_disk: ${#kept[@]} unlocks saved, none lost"
