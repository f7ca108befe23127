#!/usr/bin/env bash
# Regenerates the typing fonts in resources/fonts (see README.md). Run by hand
# from the repository root, never in CI:
#
#   tools/fonts/generate.sh
#
# Installs what it needs first: the three Debian font packages, npm and
# fonttools with Brotli.
set -euo pipefail

PACKAGES=(fonts-jetbrains-mono fonts-firacode fonts-opendyslexic python3-fonttools python3-brotli)
CASCADIA=@fontsource/cascadia-code@5.3.0
CASCADIA_SHA1=b070ccf651b705bf65f11739e422f4079edbba40
VICTOR=@fontsource/victor-mono@5.3.0
VICTOR_SHA1=98f30649bf833efa90888bc78aecb053aed78783
# The scripts the typing languages and ordinary punctuation need.
SUBSETS=(latin latin-ext cyrillic cyrillic-ext greek vietnamese)

root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/resources/fonts

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
missing=()
command -v npm >/dev/null || missing+=(nodejs npm)
for package in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
find "$out" -maxdepth 1 -type f ! -name README.md -delete

# From the Debian packages, as shipped.
install -m 644 /usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf \
               /usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Bold.ttf \
               /usr/share/fonts/truetype/firacode/FiraCode-Regular.ttf \
               /usr/share/fonts/truetype/firacode/FiraCode-SemiBold.ttf \
               /usr/share/fonts/opentype/opendyslexic/OpenDyslexicMono-Regular.otf "$out/"
install -m 644 /usr/share/doc/fonts-jetbrains-mono/copyright "$out/JetBrainsMono-COPYRIGHT.txt"
install -m 644 /usr/share/common-licenses/Apache-2.0 "$out/JetBrainsMono-LICENSE-Apache-2.0.txt"
install -m 644 /usr/share/doc/fonts-firacode/copyright "$out/FiraCode-COPYRIGHT.txt"
install -m 644 /usr/share/doc/fonts-opendyslexic/copyright "$out/OpenDyslexic-COPYRIGHT.txt"

# From npm: one TTF per weight, merged from the script subsets.
fetch() {  # package@version sha1 folder
  local tarball
  tarball=$(cd "$work" && npm pack --silent "$1")
  echo "$2  $work/$tarball" | sha1sum --check --quiet
  mkdir -p "$work/$3"
  tar -xzf "$work/$tarball" -C "$work/$3"
}
merge() {  # folder file-prefix weight output
  local inputs=()
  for subset in "${SUBSETS[@]}"; do
    inputs+=("$work/$1/package/files/$2-$subset-$3-normal.woff")
  done
  # The system Python: Debian's fonttools is installed for it.
  /usr/bin/python3 "$root/tools/fonts/merge_subsets.py" "$out/$4" "${inputs[@]}"
}
fetch "$CASCADIA" "$CASCADIA_SHA1" cascadia
fetch "$VICTOR" "$VICTOR_SHA1" victor
merge cascadia cascadia-code 300 CascadiaCode-Light.ttf
merge cascadia cascadia-code 600 CascadiaCode-SemiBold.ttf
merge victor victor-mono 400 VictorMono-Regular.ttf
merge victor victor-mono 600 VictorMono-SemiBold.ttf
install -m 644 "$work/cascadia/package/LICENSE" "$out/CascadiaCode-LICENSE-OFL.txt"
install -m 644 "$work/victor/package/LICENSE" "$out/VictorMono-LICENSE-OFL.txt"

ls -l "$out"
