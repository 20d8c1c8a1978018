#!/usr/bin/env bash
# Runs vortalix-convert-all.exe of the Windows ZIP under Wine and compares
# its whole report, its exit status and the files it leaves:
# - names with accents, "!", "%", "&", brackets and blanks, in files and in
#   folders, each of which reaches the tool exactly (each raw image holds
#   its own disk);
# - a text file and a raw image already, left alone with the why;
# - a folder whose path is longer than MAX_PATH (317 characters);
# - -o into another folder, twice: the second run replaces, and says so,
#   and the images' folders are left as they were;
# - cmd /c from a script, with no key typed: the run ends by itself.
#
# Usage: convert_all_smoke.sh UNPACKED-ZIP-DIRECTORY SOURCE-DIRECTORY
# WINE (default wine64 on the PATH) and WINEPREFIX as for the Windows leg.
set -euo pipefail
export LC_ALL=C.UTF-8
kit=$1
source_dir=$(cd "$2" && pwd)
wine=${WINE:-wine64}
sample=$source_dir/examples/SAMPLE.DSK
fail() { echo "FAILED: $*" >&2; exit 1; }
[[ -f $kit/vortalix-convert-all.exe && -f $kit/vortalix.exe ]] ||
  fail "$kit holds no vortalix-convert-all.exe and vortalix.exe"

work=$(mktemp -d)
trap 'chmod -R u+w -- "$work"; rm -rf -- "$work"' EXIT
cp -- "$kit/vortalix-convert-all.exe" "$kit/vortalix.exe" "$work/"
cd "$work"

disk() {
  cp -- "$sample" "$1"
  printf '%b' "\\x$2" | dd of="$1" bs=1 seek=1 conv=notrunc status=none
}
holds_disk_of() {  # raw image, image
  tail -c +2 -- "$2" | cmp -s - "$1" || fail "$1 does not hold the disk of $2"
}
compare() {  # expected got what
  if [[ $2 != "$1" ]]; then
    diff <(echo "$1") <(echo "$2") >&2 || true
    fail "$3: the report differs from the expected one (- expected, + got)"
  fi
}
convert_all() {
  WINEDEBUG=-all timeout 120 "$wine" ./vortalix-convert-all.exe "$@" </dev/null 2>&1
}

mkdir 'Juegos Españoles' '[x] y & z' out
disk 'Juegos Españoles/Loom.dsk' 01
disk '[x] y & z/Zak [1].dsk' 02
disk 'Hello!.dsk' 03
disk '100%.dsk' 04
disk 'Tom & Jerry.dsk' 05
disk 'Ünïcödé ĳ.dsk' 06
echo 'not a disk' >notes.txt
head -c 737280 "$sample" >raw.dsk
status=0
report=$(convert_all 'Juegos Españoles' '[x] y & z' 'Hello!.dsk' '100%.dsk' 'Tom & Jerry.dsk' \
         'Ünïcödé ĳ.dsk' notes.txt raw.dsk nothere) || status=$?
compare 'Juegos Españoles\Loom.dsk -> Juegos Españoles\Loom.720
[x] y & z\Zak [1].dsk -> [x] y & z\Zak [1].720
Hello!.dsk -> Hello!.720
100%.dsk -> 100%.720
Tom & Jerry.dsk -> Tom & Jerry.720
Ünïcödé ĳ.dsk -> Ünïcödé ĳ.720
notes.txt: not converted, it is 11 bytes long, not the 737,281 of a DSK image; to convert it anyway: vortalix notes.txt
raw.dsk: not converted, it is 737,280 bytes long: a raw image already; to convert it anyway: vortalix raw.dsk
nothere: no such file or folder
6 converted, 0 failed, 2 not converted, 1 not found: exit status 1, not every image was converted' \
  "$report" "names with accents, !, %, & and brackets"
(( status == 1 )) || fail "names: exit status $status, expected 1"
holds_disk_of 'Juegos Españoles/Loom.720' 'Juegos Españoles/Loom.dsk'
holds_disk_of '[x] y & z/Zak [1].720' '[x] y & z/Zak [1].dsk'
for name in 'Hello!' '100%' 'Tom & Jerry' 'Ünïcödé ĳ'; do holds_disk_of "$name.720" "$name.dsk"; done
[[ ! -e notes.720 && ! -e raw.720 ]] || fail "a file that is no DSK image was converted"

# A folder past MAX_PATH: three components of 100 characters.
long=$(printf 'd%.0s' $(seq 100))
deep=$long/$long/$long
mkdir -p "$deep"
disk "$deep/game.dsk" 11
report=$(convert_all "$deep") || fail "a long path: exit status $?"
compare "$deep\\game.dsk -> $deep\\game.720
1 converted, 0 failed, 0 not converted" "$report" "a long path"
holds_disk_of "$deep/game.720" "$deep/game.dsk"

# -o twice; the images' folders stay as they were.
before=$(cd 'Juegos Españoles' && find . -printf '%p %s\n' | sort)
for run in first second; do
  replacing=''
  [[ $run == second ]] && replacing=', replacing the raw image of an earlier run'
  report=$(convert_all -o out 'Juegos Españoles' 'Hello!.dsk') || fail "-o, $run run: exit status $?"
  compare "Juegos Españoles\\Loom.dsk -> out\\Loom.720$replacing
Hello!.dsk -> out\\Hello!.720$replacing
2 converted, 0 failed, 0 not converted" "$report" "-o, $run run"
done
holds_disk_of out/Loom.720 'Juegos Españoles/Loom.dsk'
holds_disk_of 'out/Hello!.720' 'Hello!.dsk'
[[ $(cd 'Juegos Españoles' && find . -printf '%p %s\n' | sort) == "$before" ]] ||
  fail "-o wrote in the images' folder"
[[ $(ls -A out | tr '\n' ' ') == 'Hello!.720 Loom.720 ' ]] || fail "out holds $(ls -A out)"

# From a script, under cmd /c, with no key typed: it ends by itself.
report=$(WINEDEBUG=-all timeout 120 "$wine" cmd /c vortalix-convert-all.exe 'Hello!.dsk' </dev/null 2>&1 |
         tr -d '\r') || fail "cmd /c: it did not end by itself (status $?)"
compare 'Hello!.dsk -> Hello!.720, replacing the raw image of an earlier run
1 converted, 0 failed, 0 not converted' "$report" "cmd /c"
echo "convert_all_smoke.sh: vortalix-convert-all.exe: report and files as expected"
