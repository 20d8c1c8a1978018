#!/usr/bin/env bash
# Runs the batch command vortalix-convert-all end to end and compares its
# whole report, its exit status and the files it leaves:
# - a mix of folders, files and names that do not exist: names that collide
#   by case, long names, a name with a leading blank, a folder named like an
#   image, text files and images of the wrong size, raw images already,
#   images given twice, a link to an image, an earlier raw image in another
#   case;
# - the names reach the tool exactly: a folder found through CDPATH in the
#   shell, a folder named "-" with OLDPWD set, a folder name that ends in a
#   newline, "*" in a folder that already holds results, names with
#   terminal escapes and a newline (the report shows them escaped);
# - -o DIR: nothing written beside the images, an earlier raw image
#   replaced and said so, a read-only one and a planted link refused, a run
#   into a DIR that another run is writing refused with 2, a full DIR (a
#   small tmpfs, as root) that keeps no partial raw image;
# - signals: SIGINT lets the image being converted finish, then stops with
#   130; SIGTERM reaches the tool, which ends by it, and the command ends
#   with 143; neither leaves the private folder behind;
# - as root, an unprivileged user's swap of the private folder and planted
#   links in a 0777 DIR during a run: the victim file unchanged and every
#   raw image its own disk;
# - renumbering: images that share an alias base keep their own raw images
#   when one that sorts earlier is added.
#
# Usage: convert_all_test.sh VORTALIX-BINARY SOURCE-DIRECTORY [COMMAND]
# COMMAND is the batch command to run, by default the vortalix-convert-all
# beside VORTALIX-BINARY; an installed one is tested by naming it. An empty
# VORTALIX-BINARY leaves VORTALIX unset, so that the command finds its tool
# itself (beside it, or on the PATH), as a user's call does.
# VORTALIX_LAUNCHER, when set, is put in front of the binary (words split at
# blanks), for a tool built for another machine.
set -euo pipefail
export LC_ALL=C
binary=$1
source_dir=$(cd "$2" && pwd)
[[ -z $binary || $binary == /* ]] || binary=$PWD/$binary
command=${3:-${binary%/*}/vortalix-convert-all}
[[ $command == /* ]] || command=$PWD/$command
sample=$source_dir/examples/SAMPLE.DSK
raw_sample=$source_dir/examples/SAMPLE.IMG

work=$(mktemp -d)
mounted=()
cleanup() {
  for point in "${mounted[@]}"; do
    [[ -z $point ]] || umount "$point" 2>/dev/null || fusermount3 -u -z "$point" 2>/dev/null || true
  done
  chmod -R u+w -- "$work" 2>/dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

[[ -x $command ]] || fail "$command is not an executable command"
tool=$binary
if [[ -n $binary && -n ${VORTALIX_LAUNCHER:-} ]]; then
  tool=$work/launch-vortalix
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$VORTALIX_LAUNCHER" "$binary" >"$tool"
  chmod +x "$tool"
fi
# The tool itself, for the helpers that wrap it.
real_tool=${tool:-${command%/*}/vortalix}
[[ -x $real_tool ]] || real_tool=$(command -v vortalix)

# The command's words: the launcher's first, for a command built for
# another machine.
run=()
[[ -z ${VORTALIX_LAUNCHER:-} ]] || read -ra run <<<"$VORTALIX_LAUNCHER"
run+=("$command")
# The command as called: with VORTALIX naming the tool, or without it.
convert_all() {
  if [[ -n $tool ]]; then
    VORTALIX=$tool "${run[@]}" "$@"
  else
    (unset VORTALIX; "${run[@]}" "$@")
  fi
}
compare() {  # expected got what
  if [[ $2 != "$1" ]]; then
    diff <(echo "$1") <(echo "$2") >&2 || true
    fail "$3: the report differs from the expected one (- expected, + got)"
  fi
}
expect_status() {  # expected got what
  (( $2 == $1 )) || fail "$3: exit status $2, expected $1"
}
# An image whose disk starts with the byte $2, so that each raw image can be
# told by its disk.
disk() {
  cp -- "$sample" "$1"
  printf '%b' "\\x$2" | dd of="$1" bs=1 seek=1 conv=notrunc status=none
}
holds_disk_of() {  # raw image, image
  tail -c +2 -- "$2" | cmp -s - "$1" || fail "$1 does not hold the disk of $2"
}
# The entries of a folder, hidden ones included, in byte order.
entries_of() { (shopt -s dotglob nullglob; cd "$1" && e=(*) && echo "${e[*]}"); }
# Every entry below a folder with its type, mode, size and bytes.
snapshot() {
  (cd "$1" && find . -printf '%p %y %m %s\n' | sort && find . -type f -exec cksum {} + | sort)
}

cd "$work"

# --- Files, folders and missing names -------------------------------------------
mkdir images more more/sub images/X.DSK long twins loose empty
for name in images/Demo.Dsk images/game.dsk images/GAME.DSK 'images/long?name.dsk' \
            images/longfilename.dsk images/old.dsk more/disk1.DSK more/sub/deep.dsk \
            long/verylongname1.dsk long/verylongname2.dsk 'long/Monkey Island (1990).dsk' \
            long/my.game.dsk long/ga+me.dsk long/GA+ME.DSK long/.hidden.dsk \
            'twins/ Disk.dsk' twins/DISK.DSK twins/disk.dsk loose/.dsk loose/image.img; do
  cp -- "$sample" "$name"
done
head -c 1000 "$sample" >images/short.dsk
head -c 737280 "$sample" >images/raw.dsk
echo 'not a disk' >images/notes.txt
echo 'not a disk' >empty/notes.txt
echo 'an earlier raw image' >images/OLD.720
echo 'an earlier raw image' >'long/monkey island (1990).720'
ln -s ../loose/image.img more/link.dsk

status=0
report=$(convert_all images more/ long twins loose/.dsk loose/image.img images/Demo.Dsk \
         nothere empty/ gone/game.dsk long images/notes.txt) || status=$?
compare "images/Demo.Dsk -> images/Demo.720
images/GAME.DSK and images/game.dsk: not converted, both would write images/GAME.720
images/X.DSK: not converted, it is a folder
images/long?name.dsk: failed: vortalix: long?name.dsk: bad file name (error 64)
images/longfilename.dsk -> images/longfilename.720
images/old.dsk -> images/OLD.720, replacing the raw image of an earlier run
images/raw.dsk: not converted, it is 737,280 bytes long: a raw image already; to convert it anyway: vortalix images/raw.dsk
images/short.dsk: not converted, it is 1,000 bytes long, not the 737,281 of a DSK image; to convert it anyway: vortalix images/short.dsk
more/disk1.DSK -> more/disk1.720
more/link.dsk -> more/link.720
long/GA+ME.DSK and long/ga+me.dsk: not converted, both would write long/GA+ME.720
long/Monkey Island (1990).dsk -> long/monkey island (1990).720, replacing the raw image of an earlier run
long/my.game.dsk -> long/my.game.720
long/verylongname1.dsk -> long/verylongname1.720
long/verylongname2.dsk -> long/verylongname2.720
twins/ Disk.dsk: not converted, its name begins with a blank, which vortalix skips; rename it to convert it
twins/DISK.DSK and twins/disk.dsk: not converted, both would write twins/DISK.720
loose/.dsk -> loose/.dsk.720
nothere: no such file or folder
empty/: no image (*.dsk) in it
gone/game.dsk: no such file or folder
images/notes.txt: not converted, it is 11 bytes long, not the 737,281 of a DSK image; to convert it anyway: vortalix images/notes.txt
10 converted, 1 failed, 11 not converted, 2 not found: exit status 1, not every image was converted" \
  "$report" "files, folders and missing names"
expect_status 1 "$status" "files, folders and missing names"

for raw in images/Demo.720 images/longfilename.720 images/OLD.720 more/disk1.720 more/link.720 \
           'long/monkey island (1990).720' long/my.game.720 long/verylongname1.720 \
           long/verylongname2.720 loose/.dsk.720; do
  cmp -- "$raw" "$raw_sample" || fail "$raw is not the sample's raw image"
done
for absent in images/GAME.720 images/game.720 images/longfile.720 images/X.720 images/short.720 \
              images/raw.720 images/notes.720 more/sub/deep.720 long/GA+ME.720 long/ga+me.720 \
              long/.hidden.720 twins/DISK.720 'twins/ Disk.720' twins/Disk.720 twins/disk.720 \
              empty/notes.720 loose/image.720; do
  [[ ! -e $absent ]] || fail "$absent was written"
done
[[ $(cat images/notes.txt) == 'not a disk' ]] || fail "images/notes.txt was changed"

# A second run replaces the raw images of the first one and says so.
status=0
report=$(convert_all more/disk1.DSK) || status=$?
compare 'more/disk1.DSK -> more/disk1.720, replacing the raw image of an earlier run
1 converted, 0 failed, 0 not converted' "$report" "second run"
expect_status 0 "$status" "second run"
# A wrong call: status 2 and the usage line.
for call in '' '-x images' '-o' '-o nothere images' '-o images -o more images'; do
  status=0
  # shellcheck disable=SC2086 # the words of the call
  errors=$(convert_all $call 2>&1 >/dev/null) || status=$?
  expect_status 2 "$status" "call '$call'"
  [[ $errors == vortalix-convert-all:* ]] || fail "call '$call': $errors"
done
# No tool: 2 before anything.
status=0
errors=$(VORTALIX=$work/none "${run[@]}" images 2>&1) || status=$?
expect_status 2 "$status" "no tool"
[[ $errors == "vortalix-convert-all: no vortalix found"* ]] || fail "no tool: $errors"

# --- Names reach the tool exactly --------------------------------------------------
mkdir -p here/disks elsewhere/disks prev ./- $'nl\n' nl
disk here/disks/game.dsk 21
disk elsewhere/disks/game.dsk 22
disk prev/game.dsk 23
disk ./-/game.dsk 24
disk $'nl\n/game.dsk' 25
disk nl/game.dsk 26
before=$(snapshot elsewhere; snapshot prev; snapshot nl)
report=$(cd here && CDPATH=$work/elsewhere convert_all disks) || fail "CDPATH: exit status $?"
compare 'disks/game.dsk -> disks/game.720
1 converted, 0 failed, 0 not converted' "$report" "CDPATH"
holds_disk_of here/disks/game.720 here/disks/game.dsk
report=$(OLDPWD=$work/prev convert_all -- -) || fail "a folder named -: exit status $?"
compare '-/game.dsk -> -/game.720
1 converted, 0 failed, 0 not converted' "$report" "a folder named -"
holds_disk_of ./-/game.720 ./-/game.dsk
mkdir nl-out
report=$(convert_all -o nl-out $'nl\n') || fail "a folder name ending in a newline: exit status $?"
compare 'nl^J/game.dsk -> nl-out/game.720
1 converted, 0 failed, 0 not converted' "$report" "a folder name ending in a newline"
holds_disk_of nl-out/game.720 $'nl\n/game.dsk'
[[ $(snapshot elsewhere; snapshot prev; snapshot nl) == "$before" ]] ||
  fail "another folder than the one named was written"

# "*" in a folder that holds results, text files and wrong-size images.
mkdir star
disk star/Loom.dsk 31
head -c 737280 "$sample" >star/Loom.720
head -c 4000 "$sample" >star/Loom.zip
printf 'read me\n' >star/README.md
head -c 1474561 /dev/zero >star/big.dsk
: >star/empty.dsk
status=0
report=$(cd star && convert_all -- *) || status=$?
compare "Loom.720: not converted, it is 737,280 bytes long: a raw image already; to convert it anyway: vortalix Loom.720
Loom.dsk -> Loom.720, replacing the raw image of an earlier run
Loom.zip: not converted, it is 4,000 bytes long, not the 737,281 of a DSK image; to convert it anyway: vortalix Loom.zip
README.md: not converted, it is 8 bytes long, not the 737,281 of a DSK image; to convert it anyway: vortalix README.md
big.dsk: not converted, it is 1,474,561 bytes long, not the 737,281 of a DSK image; to convert it anyway: vortalix big.dsk
empty.dsk: not converted, it is 0 bytes long, not the 737,281 of a DSK image; to convert it anyway: vortalix empty.dsk
1 converted, 0 failed, 5 not converted: exit status 1, not every image was converted" \
  "$report" "* in a folder with results"
expect_status 1 "$status" "* in a folder with results"
holds_disk_of star/Loom.720 star/Loom.dsk
[[ $(entries_of star) == 'Loom.720 Loom.dsk Loom.zip README.md big.dsk empty.dsk' ]] ||
  fail "* wrote other files: $(entries_of star)"

# Hostile names: a terminal title escape, a lone CSI byte, a newline.
mkdir hostile
disk $'hostile/\e]0;TITLE\a.dsk' 41
disk $'hostile/csi\x9b.dsk' 42
disk $'hostile/new\nline.dsk' 43
status=0
report=$(convert_all hostile) || status=$?
compare 'hostile/^[]0;TITLE^G.dsk: failed: vortalix: ^[]0;TITLE^G.dsk: bad file name (error 64)
hostile/csi\x9B.dsk -> hostile/csi\x9B.720
hostile/new^Jline.dsk: failed: vortalix: new^Jline.dsk: bad file name (error 64)
1 converted, 2 failed, 0 not converted: exit status 1, not every image was converted' \
  "$report" "hostile names"
expect_status 1 "$status" "hostile names"
holds_disk_of $'hostile/csi\x9b.720' $'hostile/csi\x9b.dsk'

# --- Into an output directory ---------------------------------------------------
mkdir cdrom cdrom/sub other out
disk cdrom/Indy.dsk 01
disk 'cdrom/Monkey Island (1990).dsk' 02
disk cdrom/game.dsk 03
disk cdrom/sub/deep.dsk 04
disk other/game.dsk 05
disk other/LOCKED.DSK 06
disk other/Loom.dsk 07
disk other/LOOM.DSK 08
disk other/Linked.dsk 09
echo 'an earlier raw image' >out/indy.720
echo 'read-only' >out/LOCKED.720
chmod a-w out/LOCKED.720
echo 'not to be written' >victim
ln -s ../victim out/Linked.720
chmod -R a-w cdrom
before=$(snapshot cdrom; snapshot other)

status=0
report=$(convert_all cdrom other/game.dsk other/LOCKED.DSK other/Loom.dsk other/LOOM.DSK \
         other/Linked.dsk --output-directory out/) || status=$?
compare 'cdrom/Indy.dsk -> out/indy.720, replacing the raw image of an earlier run
cdrom/Monkey Island (1990).dsk -> out/Monkey Island (1990).720
cdrom/game.dsk and other/game.dsk: not converted, both would write out/game.720
other/LOCKED.DSK: failed: out/LOCKED.720 is marked read-only: nothing written
other/Loom.dsk and other/LOOM.DSK: not converted, both would write out/Loom.720
other/Linked.dsk: failed: out/Linked.720 is there and is no raw image of an earlier run (a folder, a link or a device): nothing written
2 converted, 2 failed, 4 not converted: exit status 1, not every image was converted' \
  "$report" "-o out"
expect_status 1 "$status" "-o out"
[[ $(snapshot cdrom; snapshot other) == "$before" ]] || fail "-o out changed the images' folders"
holds_disk_of out/indy.720 cdrom/Indy.dsk
holds_disk_of 'out/Monkey Island (1990).720' 'cdrom/Monkey Island (1990).dsk'
[[ $(cat out/LOCKED.720) == read-only ]] || fail "the read-only out/LOCKED.720 was changed"
[[ $(cat victim) == 'not to be written' ]] || fail "a write went through out/Linked.720"
[[ $(entries_of out) == 'LOCKED.720 Linked.720 Monkey Island (1990).720 indy.720' ]] ||
  fail "out holds other files than the raw images: $(entries_of out)"

# Two runs into one DIR: the second, started while the first converts, is
# refused with 2 and why; the first converts its image.
slow=$work/slow-vortalix
printf '#!/bin/sh\n: >"%s"\nsleep 2\nexec "%s" "$@"\n' "$work/slow.started" "$real_tool" >"$slow"
chmod +x "$slow"
mkdir shared
VORTALIX=$slow "${run[@]}" -o shared cdrom/Indy.dsk >"$work/first.report" 2>&1 &
first=$!
for _ in $(seq 100); do [[ -e $work/slow.started ]] && break; sleep 0.05; done
status=0
errors=$(convert_all -o shared cdrom/game.dsk 2>&1) || status=$?
expect_status 2 "$status" "a second run into one DIR"
compare 'vortalix-convert-all: shared: another vortalix-convert-all is writing into it; try again when it has ended' \
  "$errors" "a second run into one DIR"
status=0
wait "$first" || status=$?
expect_status 0 "$status" "the first run into one DIR"
compare 'cdrom/Indy.dsk -> shared/Indy.720
1 converted, 0 failed, 0 not converted' "$(cat "$work/first.report")" "the first run into one DIR"
[[ $(entries_of shared) == Indy.720 ]] || fail "shared holds $(entries_of shared)"

# --- Signals --------------------------------------------------------------------
# SIGINT during the first image: it finishes, the rest is not converted, 130.
interrupting=$work/interrupting-vortalix
# shellcheck disable=SC2016 # the script's own expansions
printf '#!/bin/sh\nkill -INT "$(cat %s)"\nexec "%s" "$@"\n' "$work/command.pid" "$real_tool" >"$interrupting"
chmod +x "$interrupting"
mkdir stop
status=0
VORTALIX=$interrupting bash -c 'echo $$ >"$1"; shift; exec "$@"' - "$work/command.pid" \
  "${run[@]}" -ostop cdrom/Indy.dsk cdrom/game.dsk >"$work/stop.report" 2>&1 || status=$?
expect_status 130 "$status" "a run stopped by SIGINT"
compare 'cdrom/Indy.dsk -> stop/Indy.720
cdrom/game.dsk: not converted, the run was stopped
1 converted, 0 failed, 1 not converted: exit status 130, stopped by SIGINT' \
  "$(cat "$work/stop.report")" "a run stopped by SIGINT"
[[ $(entries_of stop) == Indy.720 ]] || fail "a stopped run left $(entries_of stop)"
holds_disk_of stop/Indy.720 cdrom/Indy.dsk

# SIGTERM reaches the tool, which says how it ended; 143, nothing left.
terminated=$work/terminated-vortalix
# shellcheck disable=SC2016 # the script's own expansions
printf '#!/bin/bash\ntrap '\''echo "vortalix: Indy.720: stopped by SIGTERM; it holds the first 0 bytes" >&2; exit 143'\'' TERM\nkill -TERM "$(cat %s)"\nsleep 10 & wait\n' \
  "$work/command.pid" >"$terminated"
chmod +x "$terminated"
mkdir term
status=0
VORTALIX=$terminated bash -c 'echo $$ >"$1"; shift; exec "$@"' - "$work/command.pid" \
  "${run[@]}" -o term cdrom/Indy.dsk cdrom/game.dsk >"$work/term.report" 2>&1 || status=$?
expect_status 143 "$status" "a run stopped by SIGTERM"
compare 'cdrom/Indy.dsk: failed: vortalix: Indy.720: stopped by SIGTERM; it holds the first 0 bytes; that part was removed, no partial raw image was left in term/
cdrom/game.dsk: not converted, the run was stopped
0 converted, 1 failed, 1 not converted: exit status 143, stopped by SIGTERM' \
  "$(cat "$work/term.report")" "a run stopped by SIGTERM"
[[ -z $(entries_of term) ]] || fail "a run stopped by SIGTERM left $(entries_of term)"

# SIGINT and SIGTERM at many moments of a run into a DIR: every line of the
# report is true of the files, and nothing of the run's own is left.
paced_tool=$work/paced-tool
printf '#!/bin/sh\nsleep 0.15\nexec "%s" "$@"\n' "$real_tool" >"$paced_tool"
chmod +x "$paced_tool"
mkdir moments
disk moments/m1.dsk 61
disk moments/m2.dsk 62
disk moments/m3.dsk 63
for signal in INT TERM; do
  for delay in 0.02 0.1 0.2 0.3 0.4 0.5; do
    rm -rf moments-out && mkdir moments-out
    status=0
    VORTALIX=$paced_tool "${run[@]}" -o moments-out moments >"$work/moment.report" 2>&1 &
    pid=$!
    sleep "$delay"
    kill -s "$signal" "$pid" 2>/dev/null || true
    wait "$pid" || status=$?
    what="SIG$signal after $delay s"
    case $status in
      0 | 130 | 143) ;;
      *) fail "$what: exit status $status" ;;
    esac
    for i in 1 2 3; do
      if grep -qF "moments/m$i.dsk -> moments-out/m$i.720" "$work/moment.report"; then
        holds_disk_of "moments-out/m$i.720" "moments/m$i.dsk"
      else
        [[ ! -e moments-out/m$i.720 ]] || fail "$what: m$i.720 was written, but not reported"
        grep -qF "moments/m$i.dsk: " "$work/moment.report" || fail "$what: m$i.dsk not reported"
      fi
    done
    leftovers=$(cd moments-out && find . -mindepth 1 ! -name 'm[123].720')
    [[ -z $leftovers ]] || fail "$what: left behind: $leftovers"
  done
done

# --- Renumbering ----------------------------------------------------------------
mkdir series
disk 'series/Monkey Island (1990).dsk' 11
disk 'series/Monkey Island 2 (1991).dsk' 12
convert_all series >/dev/null || fail "series, first run: exit status $?"
disk 'series/Monkey Island (1989).dsk' 13
report=$(convert_all series) || fail "series, second run: exit status $?"
compare 'series/Monkey Island (1989).dsk -> series/Monkey Island (1989).720
series/Monkey Island (1990).dsk -> series/Monkey Island (1990).720, replacing the raw image of an earlier run
series/Monkey Island 2 (1991).dsk -> series/Monkey Island 2 (1991).720, replacing the raw image of an earlier run
3 converted, 0 failed, 0 not converted' "$report" "series, second run"
for image in 'Monkey Island (1989)' 'Monkey Island (1990)' 'Monkey Island 2 (1991)'; do
  holds_disk_of "series/$image.720" "series/$image.dsk"
done

# --- -o onto a volume without links, twice ---------------------------------------
# VORTALIX_FAT_LIKE_FS names the tests' FUSE volume (tests/e2e/fat_like_fs.c),
# which makes neither hard nor symbolic links: each image is copied into
# the private folder there.
if [[ -n ${VORTALIX_FAT_LIKE_FS:-} ]] && command -v fusermount3 >/dev/null && [[ -w /dev/fuse ]] &&
   mkdir fuse-backing fuse && "$VORTALIX_FAT_LIKE_FS" fuse-backing fuse; then
  mounted+=("$work/fuse")
  for round in first second; do
    replacing=''
    [[ $round == second ]] && replacing=', replacing the raw image of an earlier run'
    status=0
    report=$(convert_all -o fuse cdrom/Indy.dsk 'cdrom/Monkey Island (1990).dsk') || status=$?
    compare "cdrom/Indy.dsk -> fuse/Indy.720$replacing
cdrom/Monkey Island (1990).dsk -> fuse/Monkey Island (1990).720$replacing
2 converted, 0 failed, 0 not converted" "$report" "-o onto a volume without links, $round run"
    expect_status 0 "$status" "-o onto a volume without links, $round run"
  done
  holds_disk_of fuse/Indy.720 cdrom/Indy.dsk
  holds_disk_of 'fuse/Monkey Island (1990).720' 'cdrom/Monkey Island (1990).dsk'
  [[ $(entries_of fuse) == 'Indy.720 Monkey Island (1990).720' ]] ||
    fail "the volume without links holds $(entries_of fuse)"
  fusermount3 -u fuse
  mounted=("${mounted[@]/"$work/fuse"/}")
else
  echo "note: no FUSE volume without links here (VORTALIX_FAT_LIKE_FS, fusermount3, /dev/fuse): that case skipped"
fi

# --- As root: a full DIR, and another user's swap in a 0777 DIR ------------------
if (( EUID != 0 )) || ! mkdir full || ! mount -t tmpfs -o size=2m tmpfs full 2>/dev/null; then
  echo "$command: report and files as expected (the root-only cases skipped)"
  exit 0
fi
mounted+=("$work/full")
status=0
report=$(convert_all -o full cdrom/Indy.dsk cdrom/game.dsk) || status=$?
expect_status 1 "$status" "a full DIR"
[[ $report =~ ^'cdrom/Indy.dsk -> full/Indy.720
cdrom/game.dsk: failed: vortalix: game.720: disk full (error 61: no space left on device); it holds the first '[0-9,]+' bytes; that part was removed, no partial raw image was left in full/
1 converted, 1 failed, 0 not converted: exit status 1, not every image was converted'$ ]] ||
  compare '(a full DIR)' "$report" "a full DIR"
[[ $(entries_of full) == Indy.720 ]] || fail "a full DIR holds $(entries_of full)"
holds_disk_of full/Indy.720 cdrom/Indy.dsk

# The swap: while root converts into a DIR that everyone can write (not
# sticky), nobody renames each private folder away, puts one of its own
# in its place that holds links to a root-owned file under the images' and
# raw images' names, and plants such links in DIR too.
mkdir -m 0777 open secret
echo 'root secret' >secret/file
chmod 0644 secret/file
mkdir many
for i in 1 2 3 4; do disk "many/g$i.dsk" "5$i"; done
paced=$work/paced-vortalix
printf '#!/bin/sh\nsleep 0.5\nexec "%s" "$@"\n' "$real_tool" >"$paced"
chmod +x "$paced"
attack=$work/attack
cat >"$attack" <<EOF
#!/bin/bash
cd "$work/open" || exit 1
while [[ ! -e "$work/attack.stop" ]]; do
  for private in .vortalix-convert-all.*; do
    [[ -d \$private ]] || continue
    mv -- "\$private" "away.\$RANDOM" 2>/dev/null
    mkdir -- "\$private" 2>/dev/null
    for i in 1 2 3 4; do
      ln -s "$work/secret/file" "\$private/g\$i.dsk" 2>/dev/null
      ln -s "$work/secret/file" "\$private/g\$i.720" 2>/dev/null
    done
  done
done
EOF
chmod 0755 "$attack"
chmod o+rx "$work"
setpriv --reuid=nobody --regid=nogroup --clear-groups "$attack" &
attacker=$!
status=0
report=$(VORTALIX=$paced "${run[@]}" -o open many) || status=$?
: >"$work/attack.stop"
wait "$attacker" || true
[[ $(cat secret/file) == 'root secret' ]] || fail "the swap attack wrote the root-owned file"
compare 'many/g1.dsk -> open/g1.720
many/g2.dsk -> open/g2.720
many/g3.dsk -> open/g3.720
many/g4.dsk -> open/g4.720
4 converted, 0 failed, 0 not converted' "$report" "a run into a 0777 DIR under attack"
expect_status 0 "$status" "a run into a 0777 DIR under attack"
for i in 1 2 3 4; do holds_disk_of "open/g$i.720" "many/g$i.dsk"; done
moved=(open/away.*)
[[ -d ${moved[0]} ]] || fail "the attack never moved the private folder: $(entries_of open)"
echo "$command: report and files as expected"
