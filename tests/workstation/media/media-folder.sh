# Sourced by the scripts that make test media into FOLDER ($1), once: a folder that holds what
# this version of the calling script made is left as it is (the caller ends here); any other is
# emptied and entered. `ff` runs ffmpeg quietly, and `made` marks the folder as made.
out=$1
stamp="$out/.made-by-$(sha1sum "$0" | cut -c1-12)"
[ -f "$stamp" ] && exit 0
rm -rf "$out"
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
made() { touch "$stamp"; }
