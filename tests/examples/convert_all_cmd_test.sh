#!/usr/bin/env bash
# Runs convert-all.cmd of the Windows ZIP under Wine's cmd on two folders and
# two files dropped on it: images that convert, one that replaces the raw
# image of an earlier run, one that fails (a read-only raw image), a pair
# that would write the same raw image, a name that does not exist, and a
# folder named like an image. Compares the whole report, the exit status,
# the pause at the end and the files it leaves.
#
# Usage: convert_all_cmd_test.sh UNPACKED-ZIP-DIRECTORY SOURCE-DIRECTORY
# WINE (default wine64 on the PATH) and WINEPREFIX as for the Windows leg.
# Names are DOS names: Wine's cmd gives %~s no short names for long ones.
set -euo pipefail
kit=$1
source_dir=$2
wine=${WINE:-wine64}
sample=$source_dir/examples/SAMPLE.DSK
raw_sample=$source_dir/examples/SAMPLE.IMG
fail() { echo "FAILED: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'chmod -R u+w -- "$work"; rm -rf -- "$work"' EXIT
mkdir -p "$work/disks/X.DSK" "$work/more"
for name in Demo.dsk old.dsk disk1.dsk disk1.img; do cp -- "$sample" "$work/disks/$name"; done
echo 'an earlier raw image' >"$work/disks/OLD.720"
echo 'not a disk' >"$work/disks/notes.txt"
cp -- "$sample" "$work/more/LOCKED.DSK"
echo 'read-only' >"$work/more/LOCKED.720"
chmod a-w "$work/more/LOCKED.720"

# The script by its full name, as Explorer starts a dropped-on file; one key
# (a line end) for the pause.
unix_to_wine() { printf 'Z:%s' "${1//\//\\}"; }
status=0
(cd "$work" && printf '\r\n' | timeout 120 "$wine" cmd /c "$(unix_to_wine "$kit/convert-all.cmd")" \
   disks 'disks\disk1.img' more nothere >"$work/report" 2>"$work/errors") || status=$?

w=$(unix_to_wine "$work")
expected="nothere: not found
$w\\disks\\Demo.dsk -> $w\\disks\\Demo.720
$w\\disks\\disk1.dsk and $w\\disks\\disk1.img: not converted, both would write disk1.720
$w\\disks\\old.dsk -> $w\\disks\\old.720, replacing the raw image of an earlier run
$w\\more\\LOCKED.DSK: failed, error 75
2 converted, 2 failed, 2 not converted
Press any key to continue... "
report=$(tr -d '\r' <"$work/report")
if [[ $report != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$report") >&2 || true
  fail "the report differs from the expected one (- expected, + got)"
fi
grep -q $'\r\n' "$work/report" || fail "the report has no CR LF line ends"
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

# Nothing dropped: the usage, status 2.
status=0
printf '\r\n' | timeout 60 "$wine" cmd /c "$(unix_to_wine "$kit/convert-all.cmd")" >"$work/usage" 2>&1 || status=$?
(( status == 2 )) || fail "nothing dropped: exit status $status, expected 2"
grep -q '^usage: convert-all FILE-OR-FOLDER' "$work/usage" || fail "nothing dropped: no usage line"
echo "convert-all.cmd: report, pause and files as expected"
