#!/usr/bin/env bash
# Runs the batch command vortalix-convert-all on directories that hold
# mixed-case names, a name the rules refuse (a "?" in it), a directory named
# like an image, a pair and a triple of DOS names that collide by case (one
# with a leading blank, which the tool skips), long names that the tool reads
# through their aliases (three that share their first eight characters, case
# twins, one whose raw image an earlier run left in lower case), a raw image
# from an earlier run and an image in a subdirectory, and compares its whole
# report and the files it leaves.
#
# Usage: convert_all_test.sh VORTALIX-BINARY SOURCE-DIRECTORY [COMMAND]
# COMMAND is the batch command to run, by default the source tree's
# scripts/vortalix-convert-all; an installed one is tested by naming it. An
# empty VORTALIX-BINARY leaves VORTALIX unset, so that the command finds its
# tool itself (beside it, or on the PATH), as a user's call does.
# VORTALIX_LAUNCHER, when set, is put in front of the binary (words split at
# blanks), for a tool built for another machine.
set -euo pipefail
binary=$1
source_dir=$2
command=${3:-$source_dir/scripts/vortalix-convert-all}
sample=$source_dir/examples/SAMPLE.DSK
raw_sample=$source_dir/examples/SAMPLE.IMG

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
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

cd "$work"
mkdir images more more/sub images/X.DSK long twins
for name in images/Demo.Dsk images/game.dsk images/GAME.DSK 'images/long?name.dsk' \
            images/longfilename.dsk images/old.dsk more/disk1.DSK more/sub/deep.dsk \
            long/verylongname1.dsk long/verylongname2.dsk long/verylongname3.dsk \
            'long/Monkey Island (1990).dsk' long/ga+me.dsk long/GA+ME.DSK \
            'twins/ Disk.dsk' twins/DISK.DSK twins/disk.dsk; do
  cp -- "$sample" "$name"
done
echo 'not a disk' >images/notes.txt
echo 'an earlier raw image' >images/OLD.720
echo 'an earlier raw image' >long/monkey~1.720

status=0
report=$(convert_all images more/ long twins) || status=$?

expected='images/Demo.Dsk -> images/Demo.720
images/GAME.DSK and images/game.dsk: not converted, both would write GAME.720
images/X.DSK: failed, error 75
images/long?name.dsk: failed, error 64
images/longfilename.dsk -> images/LONGFI~1.720
images/old.dsk -> images/OLD.720, replacing the raw image of an earlier run
more/disk1.DSK -> more/disk1.720
long/GA+ME.DSK -> long/GA_ME~1.720
long/Monkey Island (1990).dsk -> long/monkey~1.720, replacing the raw image of an earlier run
long/ga+me.dsk -> long/GA_ME~2.720
long/verylongname1.dsk -> long/VERYLO~1.720
long/verylongname2.dsk -> long/VERYLO~2.720
long/verylongname3.dsk -> long/VERYLO~3.720
twins/ Disk.dsk, twins/DISK.DSK and twins/disk.dsk: not converted, all would write DISK.720
10 converted, 2 failed, 5 not converted'

if [[ $report != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$report") >&2 || true
  fail "the report differs from the expected one (- expected, + got)"
fi
(( status == 1 )) || fail "exit status $status, expected 1"

for raw in images/Demo.720 images/LONGFI~1.720 images/OLD.720 more/disk1.720 long/GA_ME~1.720 \
           long/monkey~1.720 long/GA_ME~2.720 long/VERYLO~1.720 long/VERYLO~2.720 \
           long/VERYLO~3.720; do
  cmp -- "$raw" "$raw_sample" || fail "$raw is not the sample's raw image"
done
for absent in images/GAME.720 images/game.720 images/longfile.720 images/X.720 more/sub/deep.720 \
              long/verylong.720 long/VERYLONG.720 long/MONKEY~1.720 twins/DISK.720 \
              'twins/ Disk.720' twins/Disk.720 twins/disk.720; do
  [[ ! -e $absent ]] || fail "$absent was written"
done
for image in images/Demo.Dsk images/game.dsk images/GAME.DSK 'images/long?name.dsk' \
             images/longfilename.dsk images/old.dsk more/disk1.DSK more/sub/deep.dsk \
             long/verylongname1.dsk long/verylongname2.dsk long/verylongname3.dsk \
             'long/Monkey Island (1990).dsk' long/ga+me.dsk long/GA+ME.DSK \
             'twins/ Disk.dsk' twins/DISK.DSK twins/disk.dsk; do
  cmp -- "$image" "$sample" || fail "$image was changed"
done
[[ $(cat images/notes.txt) == 'not a disk' ]] || fail "images/notes.txt was changed"
entries=(long/*)
(( ${#entries[@]} == 12 )) || fail "long holds other files than its six images and their raw images: ${entries[*]}"

# A second run replaces the raw images of the first one and says so.
status=0
report=$(convert_all more) || status=$?
[[ $report == 'more/disk1.DSK -> more/disk1.720, replacing the raw image of an earlier run
1 converted, 0 failed, 0 not converted' ]] || fail "second run reported: $report"
(( status == 0 )) || fail "second run: exit status $status, expected 0"
# Images that are left alone make the run fail too.
status=0
convert_all twins >/dev/null || status=$?
(( status == 1 )) || fail "a run that converts nothing: exit status $status, expected 1"
# A call without directories is a wrong call: status 2 and the usage line
# naming the command as it was called.
status=0
usage=$(convert_all 2>&1 >/dev/null) || status=$?
(( status == 2 )) || fail "a call without directories: exit status $status, expected 2"
[[ $usage == "usage: ${command##*/} DIRECTORY..." ]] || fail "usage line: $usage"
echo "$command: report and files as expected"
