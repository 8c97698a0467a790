#!/usr/bin/env bash
# Peak memory and time of cutting a 10 x 8 puzzle from a 12, a 48 and a 200 megapixel photo, each decoded
# at full size (all) and as the game now keeps a photo (keep), every case in a fresh process.
# Usage: bench/photo_cut.sh BUILD_FOLDER [WORK_FOLDER]   (a release build is the one to quote)
set -euo pipefail
build=${1:?usage: photo_cut.sh BUILD_FOLDER [WORK_FOLDER]}
work=${2:-$(mktemp -d)}
driver="$build/bench/bench_photo_cut"
for size in "4032 3024" "8064 6048" "16384 12288"; do
  set -- $size
  photo="$work/photo-$1x$2.jpg"
  [ -f "$photo" ] || "$driver" make "$1" "$2" "$photo"
  for way in all keep; do
    "$driver" cut "$photo" "$way"
  done
done
