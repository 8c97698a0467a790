#!/usr/bin/env bash
# Installs the game into a temporary prefix, puts the build folder's data out of reach and plays the
# installed game offscreen: first from its start scene, then straight into a puzzle cut from an installed
# picture. Usage: install_test.sh <build folder>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
prefix=$(mktemp -d)
data="$build/share/tessarine"
away="$build/share/tessarine.out-of-reach"
restore() {
  if [ -d "$away" ]; then mv "$away" "$data"; fi
  if [ -e "$build/bin/tessarine-decode.out-of-reach" ]; then mv "$build/bin/tessarine-decode.out-of-reach" "$build/bin/tessarine-decode"; fi
  rm -rf "$prefix"
}
trap restore EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
mv "$data" "$away"

game="$prefix/bin/tessarine"
[ -x "$game" ] || fail "no executable at bin/tessarine"
[ -f "$prefix/share/tessarine/knob.png" ] || fail "no data tree at share/tessarine"
[ -f "$prefix/share/applications/tessarine.desktop" ] || fail "no menu entry"
for size in 16 32 48 64 128 256; do
  [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/tessarine.png" ] || fail "no ${size}x${size} icon"
done
[ -f "$prefix/share/man/man6/tessarine.6" ] || fail "no manual page"
# Where the build reads HEIC and AVIF, their decoder program is installed beside the game.
heif=false
if [ -x "$build/bin/tessarine-decode" ]; then
  heif=true
  [ -x "$prefix/bin/tessarine-decode" ] || fail "no picture decoder program at bin/tessarine-decode"
fi
desktop-file-validate "$prefix/share/applications/tessarine.desktop" || fail "the menu entry does not validate"
man -l "$prefix/share/man/man6/tessarine.6" >/dev/null 2>&1 || fail "the manual page does not format"

shots="$prefix/shots"
mkdir -p "$shots"
cat >"$shots/start.script" <<SCRIPT
50 screenshot $shots/start.png
51 end
SCRIPT
cat >"$shots/puzzle.script" <<SCRIPT
90 screenshot $shots/puzzle.png
91 end
SCRIPT

# The start scene, with the player's data in a folder of its own.
out=$("$game" --offscreen --script "$shots/start.script" --data "$prefix/player" --size 640x480 2>&1) ||
  fail "the installed game did not run from its start scene: $out"
[ -s "$shots/start.png" ] || fail "no picture of the start scene: $out"

# Straight into a puzzle.
out=$("$game" --offscreen --script "$shots/puzzle.script" --data "$prefix/player" --size 640x480 \
  --picture "$prefix/share/tessarine/pictures/hills.png" --cols 3 --rows 2 2>&1) ||
  fail "the installed game did not cut a puzzle: $out"
[ -s "$shots/puzzle.png" ] || fail "no picture of the puzzle: $out"
if grep -qi "error\|not found\|SOMETHING WENT WRONG" <<<"$out"; then fail "the game reported: $out"; fi

# A HEIC picture, decoded by the installed decoder program (the build's is out of reach too).
if $heif; then
  mv "$build/bin/tessarine-decode" "$build/bin/tessarine-decode.out-of-reach"
  out=$("$game" --offscreen --script "$shots/puzzle.script" --data "$prefix/player" --size 640x480 \
    --picture "$here/../platform/data/pictures/quadrants.heic" --cols 3 --rows 2 2>&1) || true
  mv "$build/bin/tessarine-decode.out-of-reach" "$build/bin/tessarine-decode"
  if grep -qi "cannot read\|error\|not found\|SOMETHING WENT WRONG" <<<"$out"; then
    fail "the installed game did not cut a HEIC picture: $out"
  fi
fi

# Without its data the game says where it looked instead of opening a blank window.
rm -rf "$prefix/share/tessarine"
if out=$("$game" --offscreen --frames 1 --data "$prefix/player" 2>&1); then fail "ran without its data"; fi
grep -q "share/tessarine" <<<"$out" || fail "the missing data was not named: $out"
echo "install test: installed, ran from the start scene and into a puzzle (and one of a HEIC where the build reads it), refused a missing data tree"
