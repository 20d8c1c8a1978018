#!/usr/bin/env bash
# Runs convert-all.cmd of the Windows ZIP under Wine's cmd and compares the
# whole report, the exit status and the files it leaves:
# - on folders, files and a name that does not exist: images that convert,
#   one that replaces the raw image of an earlier run, a short one that
#   converts with a warning, one that fails (a read-only raw image), a pair
#   that would write the same raw image (by their extensions), long names
#   named after themselves (each image in long holds a disk of its own), an
#   image given twice, an empty folder;
# - with -o: a read-only source folder written into another one, left as
#   it was, a pair from two folders held back, an earlier raw image
#   replaced, and nothing of the run's own left behind;
# - the pause: under cmd /c convert-all.cmd, with no key typed, the run
#   ends by itself; started as Windows starts a dropped-on script
#   (%cmdcmdline% is cmd.exe /c ""FULL-PATH" ..."), it waits for a key.
#   Wine's cmd keeps no %cmdcmdline%, so that one is set in the
#   environment, which cmd reads in its place.
#
# Usage: convert_all_cmd_test.sh UNPACKED-ZIP-DIRECTORY SOURCE-DIRECTORY
# WINE (default wine64 on the PATH) and WINEPREFIX as for the Windows leg.
set -euo pipefail
export LC_ALL=C
kit=$1
source_dir=$2
wine=${WINE:-wine64}
sample=$source_dir/examples/SAMPLE.DSK
raw_sample=$source_dir/examples/SAMPLE.IMG
fail() { echo "FAILED: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'exec 3>&- || true; chmod -R u+w -- "$work"; rm -rf -- "$work"' EXIT
disk() {
  cp -- "$sample" "$1"
  printf '%b' "\\x$2" | dd of="$1" bs=1 seek=1 conv=notrunc status=none
}
holds_disk_of() {
  tail -c +2 -- "$work/$2" | cmp -s - "$work/$1" || fail "$1 does not hold the disk of $2"
}
snapshot() {
  (cd "$work/$1" && find . -printf '%p %y %m %s %T@\n' | sort && find . -type f -exec cksum {} + | sort)
}
entries_of() { (shopt -s dotglob nullglob; cd "$work/$1" && e=(*) && echo "${e[*]}"); }

mkdir -p "$work/disks/X.DSK" "$work/more" "$work/long" "$work/empty" "$work/cdrom" "$work/other" \
  "$work/out"
for name in Demo.dsk old.dsk disk1.dsk disk1.img; do cp -- "$sample" "$work/disks/$name"; done
echo 'an earlier raw image' >"$work/disks/OLD.720"
head -c 1000 -- "$sample" >"$work/disks/short.dsk"
echo 'not a disk' >"$work/disks/notes.txt"
echo 'not a disk' >"$work/empty/notes.txt"
cp -- "$sample" "$work/more/LOCKED.DSK"
echo 'read-only' >"$work/more/LOCKED.720"
chmod a-w "$work/more/LOCKED.720"
disk "$work/long/.dsk" 01
disk "$work/long/Monkey Island (1990).dsk" 02
disk "$work/long/a.b.dsk" 03
disk "$work/long/ga+me.dsk" 04
disk "$work/long/setup.dsk" 05
disk "$work/long/setup.disk" 06
disk "$work/long/verylongname1.dsk" 07
disk "$work/long/.img" 08
long_before=$(snapshot long)

unix_to_wine() { printf 'Z:%s' "${1//\//\\}"; }
script=$(unix_to_wine "$kit/convert-all.cmd")
# The script as a script calls it, with no key to be had: standard input
# stays open and empty, so a pause would wait until the timeout.
fifo=$work/keys
mkfifo "$fifo"
exec 3<>"$fifo"
convert_all() {
  (cd "$work" && timeout 120 "$wine" cmd /c "$script" "$@" <&3 >"$work/report" 2>"$work/errors")
}
w=$(unix_to_wine "$work")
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
convert_all disks 'disks\disk1.img' more long 'long\setup.disk' 'long\.img' 'disks\Demo.dsk' \
  nothere empty || status=$?
(( status != 124 )) || fail "the run did not end by itself (it waited for a key?)"
compare_report "$w\\disks\\Demo.dsk -> $w\\disks\\Demo.720
$w\\disks\\disk1.dsk and $w\\disks\\disk1.img: not converted, both would write $w\\disks\\disk1.720
$w\\disks\\old.dsk -> $w\\disks\\OLD.720, replacing the raw image of an earlier run
$w\\disks\\short.dsk -> $w\\disks\\short.720: converted, with a warning
  vortalix: short.dsk is 1,000 bytes long, not the 737,281 of a DSK image: the raw image ends in 736,281 zero bytes
$w\\more\\LOCKED.DSK: failed, $w\\more\\LOCKED.720: path/file access error (error 75: the file is marked read-only)
$w\\long\\.dsk -> $w\\long\\.dsk.720
$w\\long\\a.b.dsk -> $w\\long\\a.b.720
$w\\long\\ga+me.dsk -> $w\\long\\ga+me.720
$w\\long\\Monkey Island (1990).dsk -> $w\\long\\Monkey Island (1990).720
$w\\long\\setup.dsk and $w\\long\\setup.disk: not converted, both would write $w\\long\\setup.720
$w\\long\\verylongname1.dsk -> $w\\long\\verylongname1.720
$w\\long\\.img -> $w\\long\\.img.720
nothere: no such file or directory
$w\\empty: no image (*.dsk) in it
9 converted (1 with a warning), 1 failed, 4 not converted, 1 not found: exit status 1, not every image was converted" "first run"
(( status == 1 )) || fail "exit status $status, expected 1"

cmp -- "$work/disks/Demo.720" "$raw_sample" || fail "Demo.720 is not the sample's raw image"
cmp -- "$work/disks/OLD.720" "$raw_sample" || fail "OLD.720 was not replaced by the sample's raw image"
(head -c 999 -- "$raw_sample"; head -c 736281 /dev/zero) | cmp -s - "$work/disks/short.720" ||
  fail "short.720 is not the short image's disk, padded with zero bytes"
for absent in disks/disk1.720 disks/DISK1.720 disks/X.720 long/setup.720; do
  [[ ! -e $work/$absent ]] || fail "$absent was written"
done
[[ $(cat "$work/more/LOCKED.720") == read-only ]] || fail "the read-only LOCKED.720 was changed"
for pair in '.dsk.720|.dsk' 'Monkey Island (1990).720|Monkey Island (1990).dsk' 'a.b.720|a.b.dsk' \
            'ga+me.720|ga+me.dsk' 'verylongname1.720|verylongname1.dsk' '.img.720|.img'; do
  holds_disk_of "long/${pair%|*}" "long/${pair#*|}"
done
# The images as they were: the folder itself and its raw images aside.
diff <(grep -v -e '\.720 ' -e '\.720$' -e '^\. d ' <<<"$long_before") <(snapshot long | grep -v -e '\.720 ' -e '\.720$' -e '^\. d ') >&2 ||
  fail "the images of long were changed (- before, + after)"

# --- -o --------------------------------------------------------------------------
disk "$work/cdrom/Indy.dsk" 11
disk "$work/cdrom/Loom (1990).dsk" 12
disk "$work/cdrom/game.dsk" 13
disk "$work/other/game.dsk" 14
echo 'an earlier raw image' >"$work/out/indy.720"
chmod -R a-w "$work/cdrom"
cdrom_before=$(snapshot cdrom)
status=0
convert_all -o out cdrom 'other\game.dsk' || status=$?
compare_report "$w\\cdrom\\game.dsk and $w\\other\\game.dsk: not converted, both would write $w\\out\\game.720
$w\\cdrom\\Indy.dsk -> $w\\out\\indy.720, replacing the raw image of an earlier run
$w\\cdrom\\Loom (1990).dsk -> $w\\out\\Loom (1990).720
2 converted, 0 failed, 2 not converted: exit status 1, not every image was converted" "-o out"
(( status == 1 )) || fail "-o out: exit status $status, expected 1"
[[ $(snapshot cdrom) == "$cdrom_before" ]] || fail "-o out changed the source folder"
holds_disk_of out/indy.720 cdrom/Indy.dsk
holds_disk_of 'out/Loom (1990).720' 'cdrom/Loom (1990).dsk'
listing=$(entries_of out)
[[ $listing == 'Loom (1990).720 indy.720' ]] || fail "out holds other files than the raw images: $listing"

# --- The pause -----------------------------------------------------------------
# Started as Windows starts a dropped-on script: it waits for one key.
status=0
(cd "$work" && printf '\r\n' | cmdcmdline="C:\\windows\\system32\\cmd.exe /c \"\"$script\" empty\"" \
   timeout 120 "$wine" cmd /c "$script" empty >"$work/report" 2>"$work/errors") || status=$?
compare_report "$w\\empty: no image (*.dsk) in it
0 converted, 0 failed, 0 not converted
Press any key to continue... " "a drop"
(( status == 0 )) || fail "a drop: exit status $status, expected 0"

# Nothing given: the usage, status 2, and no pause either.
status=0
convert_all || status=$?
(( status == 2 )) || fail "nothing given: exit status $status, expected 2"
grep -q '^usage: convert-all \[-o FOLDER\] FILE-OR-FOLDER' "$work/report" || fail "nothing given: no usage line"
echo "convert-all.cmd: report, pause and files as expected"
