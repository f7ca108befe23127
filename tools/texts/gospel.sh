#!/bin/sh
# Writes resources/Texts/gospel_of_john.txt from the World English Bible
# (public domain) as Debian's sword-text-web ships it: one paragraph per
# chapter, without the "John chapter:verse:" prefixes.
#
#   tools/texts/gospel.sh
#
# diatheke and sword-text-web are needed only here, so the script installs
# them itself; they are no build packages.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/resources/Texts/gospel_of_john.txt"
module=engWEB2015eb

if ! command -v diatheke >/dev/null 2>&1 || ! dpkg -s sword-text-web >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends diatheke sword-text-web
fi

grep -q '^Copyright=PUBLIC DOMAIN' "/usr/share/sword/mods.d/${module}.conf"

mkdir -p "$(dirname "$out")"
for chapter in $(seq 1 21); do
    diatheke -b "$module" -f plain -k "John $chapter"
done | awk '
    # "John 3:16: text" opens a verse; a line without the prefix goes on
    # with the verse before it; "(engWEB2015eb)" closes each chapter.
    /^\(/ { next }
    {
        gsub(/[ \t\r]+/, " ")
        sub(/ $/, "")
        if ($0 == "") next
        if (match($0, /^John [0-9]+:[0-9]+: */)) {
            split(substr($0, 6), at, ":")
            text = substr($0, RLENGTH + 1)
            if (at[1] != chapter) {
                if (chapter != "") printf "\n\n"
                chapter = at[1]
                printf "%s", text
                next
            }
        } else {
            text = $0
        }
        printf " %s", text
    }
    END { printf "\n" }
' >"$out"
echo "wrote $out"
