#!/usr/bin/env bash
# Regenerates the hand-overlay glyphs. Run by hand from the repository root
# after building the tools (any build folder, default build/):
#
#   tools/glyphs/generate.sh [BUILD_FOLDER]
#
# Draws the twenty SVG sources into tools/glyphs/svg, renders each to PNG at
# three times its size and seals it into resources/Glyphs/gNN.tvl. Sealing
# runs under a fresh TAVLO_HOME, so the built key seals the shipped files
# (a "sealingKey" setting of the developer's own never applies).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=$root/resources/Glyphs

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TAVLO_HOME=$work/home
mkdir -p "$TAVLO_HOME" "$out"

"$build/tools/tavlo-glyphs" svg "$root/tools/glyphs/svg"
"$build/tools/tavlo-glyphs" png "$root/tools/glyphs/svg" "$work/png"
rm -f "$out"/g*.tvl
for png in "$work"/png/g*.png; do
  name=$(basename "$png" .png)
  "$build/tools/tavlo-seal" seal "$png" "$out/$name.tvl"
done
ls "$out"/g*.tvl | wc -l
