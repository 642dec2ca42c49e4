#!/usr/bin/env bash
# Writes what the example host prints for a set of images, at every 1D effort, so that the
# output of two builds can be compared byte for byte:
#   scripts/output_snapshot.sh build/qvdecode OUT IMAGE_DIR...
# Each directory is searched for .png and .pgm files, taken in sorted order.
set -euo pipefail
host="$1"; out="$2"; shift 2
files=$(find "$@" -type f \( -name '*.png' -o -name '*.pgm' \) | LC_ALL=C sort)
: > "$out"
for effort in 0 1 2; do
  echo "== linearEffort=$effort" >> "$out"
  # shellcheck disable=SC2086
  printf '%s\n' $files | xargs -n 200 "$host" --types all,located --max-per-family 8 --points \
    --set linearEffort=$effort >> "$out" 2>&1 || true
done
