#!/usr/bin/env bash
# Runs convert-all.cmd of the Windows ZIP under Wine's cmd on three folders
# and six files dropped on it: images that convert, one that replaces the
# raw image of an earlier run, one that fails (a read-only raw image), a pair
# that would write the same raw image, a name that does not exist, a folder
# named like an image, and long names that the tool reads through short
# names of its own: among them twins of images of the same folder that
# differ in the extension only, which write raw images of their own.
# Compares the whole report, the exit status, the pause at the end and the
# files it leaves; a second run on the long names replaces their raw images
# and says so.
#
# Usage: convert_all_cmd_test.sh UNPACKED-ZIP-DIRECTORY SOURCE-DIRECTORY
# WINE (default wine64 on the PATH) and WINEPREFIX as for the Windows leg.
# Wine's cmd gives %~s no short names for long ones, so the tool finds them
# itself, and Wine makes them by a hash of the long name (MONK~DZ2.DSK): the
# raw image written for a long name is found by its bytes (each image in
# long holds a disk of its own), and it must be a DOS name.
set -euo pipefail
kit=$1
source_dir=$2
wine=${WINE:-wine64}
sample=$source_dir/examples/SAMPLE.DSK
raw_sample=$source_dir/examples/SAMPLE.IMG
fail() { echo "FAILED: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'chmod -R u+w -- "$work"; rm -rf -- "$work"' EXIT
mkdir -p "$work/disks/X.DSK" "$work/more" "$work/long" "$work/pristine"
for name in Demo.dsk old.dsk disk1.dsk disk1.img; do cp -- "$sample" "$work/disks/$name"; done
echo 'an earlier raw image' >"$work/disks/OLD.720"
echo 'not a disk' >"$work/disks/notes.txt"
cp -- "$sample" "$work/more/LOCKED.DSK"
echo 'read-only' >"$work/more/LOCKED.720"
chmod a-w "$work/more/LOCKED.720"
# The twins .img, a.b.img, ga+me.img, setup.disk and verylongname1.img are
# no DOS names (no base, a second dot, a "+", a four-letter extension, a long
# base).
disk=0
for name in .dsk 'Monkey Island (1990).dsk' a.b.dsk ga+me.dsk setup.dsk verylongname1.dsk \
            verylongname2.dsk .img a.b.img ga+me.img setup.disk verylongname1.img; do
  disk=$((disk + 1))
  cp -- "$sample" "$work/long/$name"
  printf '%b' "\\x$(printf %02x "$disk")" | dd of="$work/long/$name" bs=1 seek=1 conv=notrunc status=none
  cp -- "$work/long/$name" "$work/pristine/$name"
done

# The script by its full name, as Explorer starts a dropped-on file; one key
# (a line end) for the pause.
unix_to_wine() { printf 'Z:%s' "${1//\//\\}"; }
convert_all() {
  (cd "$work" && printf '\r\n' | timeout 120 "$wine" cmd /c "$(unix_to_wine "$kit/convert-all.cmd")" \
     "$@" >"$work/report" 2>"$work/errors")
}
w=$(unix_to_wine "$work")
# The report's line for long/$1, with the raw image that holds its disk.
converted() {
  local raw found=
  for raw in "$work/long/"*.720; do
    tail -c +2 -- "$work/long/$1" | cmp -s - "$raw" && found=${raw##*/}
  done
  [[ $found =~ ^[A-Z0-9_~]{1,8}\.720$ || $found == setup.720 ]] ||
    echo "(the raw image of long/$1 is '$found', no DOS name)"
  echo "$w\\long\\$1 -> $w\\long\\$found${2:-}"
}
compare_report() {
  local report
  report=$(tr -d '\r' <"$work/report")
  if [[ $report != "$1" ]]; then
    diff <(echo "$1") <(echo "$report") >&2 || true
    fail "$2: the report differs from the expected one (- expected, + got)"
  fi
  grep -q $'\r\n' "$work/report" || fail "$2: the report has no CR LF line ends"
}

status=0
convert_all disks 'disks\disk1.img' more long 'long\.img' 'long\a.b.img' 'long\ga+me.img' \
  'long\setup.disk' 'long\verylongname1.img' nothere || status=$?
compare_report "nothere: not found
$w\\disks\\Demo.dsk -> $w\\disks\\Demo.720
$w\\disks\\disk1.dsk and $w\\disks\\disk1.img: not converted, both would write disk1.720
$w\\disks\\old.dsk -> $w\\disks\\OLD.720, replacing the raw image of an earlier run
$w\\more\\LOCKED.DSK: failed, error 75
$(converted .dsk)
$(converted a.b.dsk)
$(converted ga+me.dsk)
$(converted 'Monkey Island (1990).dsk')
$(converted setup.dsk)
$(converted verylongname1.dsk)
$(converted verylongname2.dsk)
$(converted .img)
$(converted a.b.img)
$(converted ga+me.img)
$(converted setup.disk)
$(converted verylongname1.img)
14 converted, 2 failed, 2 not converted
Press any key to continue... " "first run"
(( status == 1 )) || fail "exit status $status, expected 1"

cmp -- "$work/disks/Demo.720" "$raw_sample" || fail "Demo.720 is not the sample's raw image"
cmp -- "$work/disks/OLD.720" "$raw_sample" || fail "OLD.720 was not replaced by the sample's raw image"
for absent in disks/disk1.720 disks/DISK1.720 disks/X.720; do
  [[ ! -e $work/$absent ]] || fail "$absent was written"
done
[[ $(cat "$work/more/LOCKED.720") == read-only ]] || fail "the read-only LOCKED.720 was changed"
for image in Demo.dsk old.dsk disk1.dsk disk1.img; do
  cmp -- "$work/disks/$image" "$sample" || fail "$image was changed"
done
# One raw image for each of the twelve images of long, and nothing else.
raws=("$work/long/"*.720)
(( ${#raws[@]} == 12 )) || fail "long holds ${#raws[@]} raw images, expected 12"
for image in "$work/pristine/"* "$work/pristine/".[di]*; do
  cmp -- "$work/long/${image##*/}" "$image" || fail "long/${image##*/} was changed"
done

# The folder again: every raw image is there from the first run.
status=0
convert_all long || status=$?
compare_report "$(converted .dsk ', replacing the raw image of an earlier run')
$(converted a.b.dsk ', replacing the raw image of an earlier run')
$(converted ga+me.dsk ', replacing the raw image of an earlier run')
$(converted 'Monkey Island (1990).dsk' ', replacing the raw image of an earlier run')
$(converted setup.dsk ', replacing the raw image of an earlier run')
$(converted verylongname1.dsk ', replacing the raw image of an earlier run')
$(converted verylongname2.dsk ', replacing the raw image of an earlier run')
7 converted, 0 failed, 0 not converted
Press any key to continue... " "second run"
(( status == 0 )) || fail "second run: exit status $status, expected 0"

# Nothing dropped: the usage, status 2.
status=0
printf '\r\n' | timeout 60 "$wine" cmd /c "$(unix_to_wine "$kit/convert-all.cmd")" >"$work/usage" 2>&1 || status=$?
(( status == 2 )) || fail "nothing dropped: exit status $status, expected 2"
grep -q '^usage: convert-all FILE-OR-FOLDER' "$work/usage" || fail "nothing dropped: no usage line"
echo "convert-all.cmd: report, pause and files as expected"
