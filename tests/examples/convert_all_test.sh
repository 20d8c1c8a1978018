#!/usr/bin/env bash
# Runs the batch command vortalix-convert-all and compares its whole report,
# its exit status and the files it leaves:
# - on a mix of directories, files and names that do not exist: mixed-case
#   names, a name the rules refuse (a "?" in it), a directory named like an
#   image, a short file (converted, with a warning, alone too), DOS names
#   and long names that collide by case (one with a leading blank, which
#   the tool skips), long names with dots,
#   images given twice, a raw image from an earlier run in another case, an
#   image in a subdirectory and an empty directory;
# - with --output-directory (-o): images of a directory that cannot be
#   written, written into another one, the source left as it was; names that
#   would write one raw image there held back; an earlier raw image replaced
#   and a read-only one refused; and a run stopped by SIGTERM, which leaves
#   nothing of its own behind;
# - renumbering: two long names of one alias base, then an image that sorts
#   before them added: every raw image keeps its own disk.
#
# Usage: convert_all_test.sh VORTALIX-BINARY SOURCE-DIRECTORY [COMMAND]
# COMMAND is the batch command to run, by default the source tree's
# scripts/vortalix-convert-all; an installed one is tested by naming it. An
# empty VORTALIX-BINARY leaves VORTALIX unset, so that the command finds its
# tool itself (beside it, or on the PATH), as a user's call does.
# VORTALIX_LAUNCHER, when set, is put in front of the binary (words split at
# blanks), for a tool built for another machine.
set -euo pipefail
# Byte order for listings, as the command's own.
export LC_ALL=C
binary=$1
source_dir=$(cd "$2" && pwd)
command=${3:-$source_dir/scripts/vortalix-convert-all}
[[ -z $binary || $binary == /* ]] || binary=$PWD/$binary
[[ $command == /* ]] || command=$PWD/$command
sample=$source_dir/examples/SAMPLE.DSK
raw_sample=$source_dir/examples/SAMPLE.IMG

work=$(mktemp -d)
trap 'chmod -R u+w -- "$work"; rm -rf -- "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

[[ -x $command ]] || fail "$command is not an executable command"
tool=$binary
if [[ -n $binary && -n ${VORTALIX_LAUNCHER:-} ]]; then
  tool=$work/launch-vortalix
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$VORTALIX_LAUNCHER" "$binary" >"$tool"
  chmod +x "$tool"
fi

# The command as called: with VORTALIX naming the tool, or without it.
convert_all() {
  if [[ -n $tool ]]; then
    VORTALIX=$tool "$command" "$@"
  else
    (unset VORTALIX; "$command" "$@")
  fi
}
compare() {  # expected got what
  if [[ $2 != "$1" ]]; then
    diff <(echo "$1") <(echo "$2") >&2 || true
    fail "$3: the report differs from the expected one (- expected, + got)"
  fi
}
# An image whose disk starts with the byte $2, so that each raw image can be
# told by its disk.
disk() {
  cp -- "$sample" "$1"
  printf '%b' "\\x$2" | dd of="$1" bs=1 seek=1 conv=notrunc status=none
}
holds_disk_of() {  # raw image
  tail -c +2 -- "$2" | cmp -s - "$1" || fail "$1 does not hold the disk of $2"
}
# The entries of a directory, hidden ones included, in byte order.
entries_of() { (shopt -s dotglob nullglob; cd "$1" && e=(*) && echo "${e[*]}"); }
# Every entry below a directory with its type, mode, size, time and bytes.
snapshot() {
  (cd "$1" && find . -printf '%p %y %m %s %T@\n' | sort && find . -type f -exec cksum {} + | sort)
}

cd "$work"

# --- Files, directories and missing names ---------------------------------------
mkdir images more more/sub images/X.DSK long twins loose empty
for name in images/Demo.Dsk images/game.dsk images/GAME.DSK 'images/long?name.dsk' \
            images/longfilename.dsk images/old.dsk more/disk1.DSK more/sub/deep.dsk \
            long/verylongname1.dsk long/verylongname2.dsk 'long/Monkey Island (1990).dsk' \
            long/my.game.dsk long/ga+me.dsk long/GA+ME.DSK long/.hidden.dsk \
            'twins/ Disk.dsk' twins/DISK.DSK twins/disk.dsk loose/.dsk loose/image.img; do
  cp -- "$sample" "$name"
done
head -c 1000 "$sample" >images/short.dsk
echo 'not a disk' >images/notes.txt
echo 'not a disk' >empty/notes.txt
echo 'an earlier raw image' >images/OLD.720
echo 'an earlier raw image' >'long/monkey island (1990).720'
# What the tool itself says of the short file, on a run of its own.
mkdir alone
cp images/short.dsk alone/
# The tool the command runs: VORTALIX, else the one beside it, else the PATH's.
alone_tool=${tool:-$(dirname -- "$command")/vortalix}
[[ -x $alone_tool ]] || alone_tool=vortalix
# It converts, with a warning: exit status 1 and a line on standard error.
status=0
short_line=$(cd alone && "$alone_tool" short.dsk 2>&1 >/dev/null) || status=$?
(( status == 1 )) || fail "the short file alone: exit status $status, expected 1"
[[ -n $short_line ]] || fail "the short file alone: no line on standard error"
short_line=$'\n'"  $short_line"

status=0
report=$(convert_all images more/ long twins loose/.dsk loose/image.img images/Demo.Dsk \
         nothere empty/ gone/game.dsk long) || status=$?
compare "images/Demo.Dsk -> images/Demo.720
images/GAME.DSK and images/game.dsk: not converted, both would write images/GAME.720
images/X.DSK: failed, path/file access error (error 75: is a directory)
images/long?name.dsk: failed, bad file name (error 64)
images/longfilename.dsk -> images/longfilename.720
images/old.dsk -> images/OLD.720, replacing the raw image of an earlier run
images/short.dsk -> images/short.720: converted, with a warning$short_line
more/disk1.DSK -> more/disk1.720
long/GA+ME.DSK and long/ga+me.dsk: not converted, both would write long/GA+ME.720
long/Monkey Island (1990).dsk -> long/monkey island (1990).720, replacing the raw image of an earlier run
long/my.game.dsk -> long/my.game.720
long/verylongname1.dsk -> long/verylongname1.720
long/verylongname2.dsk -> long/verylongname2.720
twins/ Disk.dsk: not converted, its name begins with a blank, which vortalix skips
twins/DISK.DSK and twins/disk.dsk: not converted, both would write twins/DISK.720
loose/.dsk -> loose/.dsk.720
loose/image.img -> loose/image.720
nothere: no such file or directory
empty/: no image (*.dsk) in it
gone/game.dsk: no such file or directory
11 converted (1 with a warning), 2 failed, 7 not converted, 2 not found: exit status 1, not every image was converted" \
  "$report" "files, directories and missing names"
(( status == 1 )) || fail "exit status $status, expected 1"

for raw in images/Demo.720 images/longfilename.720 images/OLD.720 more/disk1.720 \
           'long/monkey island (1990).720' long/my.game.720 long/verylongname1.720 \
           long/verylongname2.720 loose/.dsk.720 loose/image.720; do
  cmp -- "$raw" "$raw_sample" || fail "$raw is not the sample's raw image"
done
for absent in images/GAME.720 images/game.720 images/longfile.720 images/X.720 more/sub/deep.720 \
              long/GA+ME.720 long/ga+me.720 long/.hidden.720 twins/DISK.720 'twins/ Disk.720' \
              twins/Disk.720 twins/disk.720 empty/notes.720; do
  [[ ! -e $absent ]] || fail "$absent was written"
done
for image in images/Demo.Dsk images/game.dsk images/GAME.DSK 'images/long?name.dsk' \
             images/longfilename.dsk images/old.dsk more/disk1.DSK more/sub/deep.dsk \
             long/verylongname1.dsk long/verylongname2.dsk 'long/Monkey Island (1990).dsk' \
             long/my.game.dsk long/ga+me.dsk long/GA+ME.DSK 'twins/ Disk.dsk' twins/DISK.DSK \
             twins/disk.dsk loose/.dsk loose/image.img; do
  cmp -- "$image" "$sample" || fail "$image was changed"
done
[[ $(cat images/notes.txt) == 'not a disk' ]] || fail "images/notes.txt was changed"
entries=(long/*)
(( ${#entries[@]} == 10 )) || fail "long holds other files than its six images and four raw images: ${entries[*]}"

# A second run replaces the raw images of the first one and says so.
status=0
report=$(convert_all more) || status=$?
compare 'more/disk1.DSK -> more/disk1.720, replacing the raw image of an earlier run
1 converted, 0 failed, 0 not converted' "$report" "second run"
(( status == 0 )) || fail "second run: exit status $status, expected 0"
# A conversion with a warning alone makes the run's status 1, into the
# image's directory and into an output directory alike; the raw image is
# there all the same.
status=0
report=$(convert_all images/short.dsk) || status=$?
compare "images/short.dsk -> images/short.720, replacing the raw image of an earlier run: converted, with a warning$short_line
1 converted (1 with a warning), 0 failed, 0 not converted: exit status 1, 1 converted with a warning" \
  "$report" "a conversion with a warning"
(( status == 1 )) || fail "a conversion with a warning: exit status $status, expected 1"
mkdir warned
status=0
report=$(convert_all -o warned images/short.dsk) || status=$?
compare "images/short.dsk -> warned/short.720: converted, with a warning$short_line
1 converted (1 with a warning), 0 failed, 0 not converted: exit status 1, 1 converted with a warning" \
  "$report" "a conversion with a warning, -o warned"
(( status == 1 )) || fail "a conversion with a warning, -o warned: exit status $status, expected 1"
cmp -- warned/short.720 images/short.720 || fail "warned/short.720 is not the short file's raw image"
# Images held back alone make the run fail too, and the last line says why.
status=0
report=$(convert_all twins/DISK.DSK twins/disk.dsk) || status=$?
compare 'twins/DISK.DSK and twins/disk.dsk: not converted, both would write twins/DISK.720
0 converted, 0 failed, 2 not converted: exit status 1, not every image was converted' \
  "$report" "a run that converts nothing"
(( status == 1 )) || fail "a run that converts nothing: exit status $status, expected 1"
# A call without names, or with an option it does not know, is a wrong call:
# status 2 and the usage line naming the command as it was called.
for call in '' '-x images' '-o' '-o nothere images'; do
  status=0
  # shellcheck disable=SC2086 # the words of the call
  usage=$(convert_all $call 2>&1 >/dev/null) || status=$?
  (( status == 2 )) || fail "call '$call': exit status $status, expected 2"
  [[ $usage == *"usage: ${command##*/} [-o DIRECTORY] FILE-OR-DIRECTORY..." ]] ||
    fail "call '$call': usage line: $usage"
done

# --- Into an output directory -------------------------------------------------
mkdir cdrom cdrom/sub other out
disk cdrom/Indy.dsk 01
disk 'cdrom/Monkey Island (1990).dsk' 02
disk cdrom/game.dsk 03
disk cdrom/sub/deep.dsk 04
disk other/game.dsk 05
disk other/LOCKED.DSK 06
disk other/Loom.dsk 07
disk other/LOOM.DSK 08
echo 'an earlier raw image' >out/indy.720
echo 'read-only' >out/LOCKED.720
chmod a-w out/LOCKED.720
chmod -R a-w cdrom
before=$(snapshot cdrom; snapshot other)

status=0
report=$(convert_all --output-directory out/ cdrom other/game.dsk other/LOCKED.DSK \
         other/Loom.dsk other/LOOM.DSK) || status=$?
compare 'cdrom/Indy.dsk -> out/indy.720, replacing the raw image of an earlier run
cdrom/Monkey Island (1990).dsk -> out/Monkey Island (1990).720
cdrom/game.dsk and other/game.dsk: not converted, both would write out/game.720
other/LOCKED.DSK: failed, out/LOCKED.720: path/file access error (error 75: the file is marked read-only)
other/Loom.dsk and other/LOOM.DSK: not converted, both would write out/Loom.720
2 converted, 1 failed, 4 not converted: exit status 1, not every image was converted' \
  "$report" "-o out"
(( status == 1 )) || fail "-o out: exit status $status, expected 1"
[[ $(snapshot cdrom; snapshot other) == "$before" ]] || fail "-o out changed the images' directories"
holds_disk_of out/indy.720 cdrom/Indy.dsk
holds_disk_of 'out/Monkey Island (1990).720' 'cdrom/Monkey Island (1990).dsk'
[[ $(cat out/LOCKED.720) == read-only ]] || fail "the read-only out/LOCKED.720 was changed"
listing=$(entries_of out)
[[ $listing == 'LOCKED.720 Monkey Island (1990).720 indy.720' ]] ||
  fail "out holds other files than the raw images: $listing"

# -o as one word, and a run stopped by SIGTERM while it converts: the tool
# it runs first signals the command, which ends once that image is done,
# by the signal, and leaves nothing of its own in the output directory.
mkdir stop
signaling=$work/signaling-vortalix
real_tool=${tool:-${command%/*}/vortalix}
[[ -x $real_tool ]] || real_tool=$(command -v vortalix)
# shellcheck disable=SC2016 # the script's own expansions
printf '#!/bin/sh\nkill -TERM "$(cat %s)"\nexec "%s" "$@"\n' "$work/stop.pid" "$real_tool" >"$signaling"
chmod +x "$signaling"
status=0
# The command's pid is in the file before the command starts.
# The braces take the shell's own "Terminated".
{
  VORTALIX=$signaling bash -c 'echo $$ >"$1"; shift; exec "$@"' - "$work/stop.pid" \
    "$command" -ostop cdrom/Indy.dsk cdrom/game.dsk >"$work/stop.report" 2>"$work/stop.errors" || status=$?
} 2>/dev/null
(( status == 143 )) || fail "a stopped run: exit status $status, expected 143"
compare 'cdrom/Indy.dsk -> stop/Indy.720' "$(cat "$work/stop.report")" "a stopped run"
compare 'vortalix-convert-all: stopped by SIGTERM after 1 converted' "$(cat "$work/stop.errors")" \
  "a stopped run's standard error"
listing=$(entries_of stop)
[[ $listing == Indy.720 ]] || fail "a stopped run left other files than the raw image: $listing"
holds_disk_of stop/Indy.720 cdrom/Indy.dsk

# --- Renumbering ----------------------------------------------------------------
# The two images share the alias base MONKEY; an image added later that
# sorts before both would take the first alias number.
mkdir series
disk 'series/Monkey Island (1990).dsk' 11
disk 'series/Monkey Island 2 (1991).dsk' 12
report=$(convert_all series) || fail "series, first run: exit status $?"
compare 'series/Monkey Island (1990).dsk -> series/Monkey Island (1990).720
series/Monkey Island 2 (1991).dsk -> series/Monkey Island 2 (1991).720
2 converted, 0 failed, 0 not converted' "$report" "series, first run"
disk 'series/Monkey Island (1989).dsk' 13
report=$(convert_all series) || fail "series, second run: exit status $?"
compare 'series/Monkey Island (1989).dsk -> series/Monkey Island (1989).720
series/Monkey Island (1990).dsk -> series/Monkey Island (1990).720, replacing the raw image of an earlier run
series/Monkey Island 2 (1991).dsk -> series/Monkey Island 2 (1991).720, replacing the raw image of an earlier run
3 converted, 0 failed, 0 not converted' "$report" "series, second run"
for image in 'Monkey Island (1989)' 'Monkey Island (1990)' 'Monkey Island 2 (1991)'; do
  holds_disk_of "series/$image.720" "series/$image.dsk"
done
entries=(series/*)
(( ${#entries[@]} == 6 )) || fail "series holds other files than three images and their raw images: ${entries[*]}"
echo "$command: report and files as expected"
