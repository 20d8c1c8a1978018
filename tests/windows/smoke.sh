#!/bin/bash
# Runs of vortalix.exe under Wine, each in a fresh directory, with the
# outcome of each row printed as a table (and written to $OUTCOMES).
#
#   VORTALIX_TOOL=build-windows/vortalix.exe VORTALIX_LAUNCHER=wine64 \
#   VORTALIX_POSIX_TOOL=build/vortalix tests/windows/smoke.sh SOURCE_DIR WORK_DIR
#
# VORTALIX_POSIX_TOOL, when set, is run on the same command tails: the
# redirected output must be byte-equal. Rows that need what the machine
# lacks (tmux, a tmpfs mount, the POSIX tool) skip with the reason, and fail
# when VORTALIX_REQUIRE_ALL_TESTS=1. VORTALIX_TMUX is the tmux CMake found.
set -u

source_dir=${1:?source directory}
work=${2:?work directory}
tool=${VORTALIX_TOOL:?path of vortalix.exe}
launcher=${VORTALIX_LAUNCHER:-wine64}
posix_tool=${VORTALIX_POSIX_TOOL:-}
outcomes=${OUTCOMES:-$work/windows-outcomes.txt}
# A hung Wine fails the row instead of the whole leg.
run_limit=${VORTALIX_RUN_LIMIT:-60}

export WINEDEBUG=${WINEDEBUG:--all}
sample=$source_dir/examples/SAMPLE.DSK
image=$source_dir/examples/SAMPLE.IMG
failures=0
tool=$(realpath "$tool")
[ -n "$posix_tool" ] && posix_tool=$(realpath "$posix_tool")

rm -rf "$work/rows"
mkdir -p "$work/rows"
printf '%-24s %-26s %8s %8s  %s\n' ROW "COMMAND TAIL" EXPECTED MEASURED RESULT > "$outcomes"

row_dir() {
  local dir=$work/rows/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  printf '%s' "$dir"
}

# run DIR ARGS...: the tool in DIR, output in DIR/.out, status in $status.
# The directory is copied first for the POSIX tool's run on the same files.
run() {
  local dir=$1
  shift
  rm -rf "$dir.posix"
  [ -n "$posix_tool" ] && cp -a "$dir" "$dir.posix"
  (cd "$dir" && timeout "$run_limit" "$launcher" "$tool" "$@" > .out 2> .err)
  status=$?
}

# record ROW TAIL EXPECTED [NOTE]: compares $status, then the checks in
# $problems (set by the row). A row in $pending ("row:reason ...") is one
# whose outcome waits for the run to use what the host already offers: a
# miss there is reported, not failed.
pending=""
record() {
  local name=$1 tail=$2 expected=$3 note=${4:-}
  local result=ok waits_for=
  for entry in $pending; do
    [ "${entry%%:*}" = "$name" ] && waits_for=${entry#*:}
  done
  if [ "$status" = 124 ]; then
    result="FAIL: no end within ${run_limit}s"
  elif [ "$status" != "$expected" ]; then
    result="FAIL: exit status"
  elif [ -n "$problems" ]; then
    result="FAIL:$problems"
  fi
  if [ -n "$waits_for" ]; then
    case $result in
      FAIL*) result="pending, needs the run's $waits_for: ${result#FAIL: }" ;;
      *) result="ok, no longer pending: take $name out of \$pending" ;;
    esac
  fi
  [ -n "$note" ] && result="$result ($note)"
  case $result in FAIL*) failures=$((failures + 1)) ;; esac
  printf '%-24s %-26s %8s %8s  %s\n' "$name" "$tail" "$expected" "$status" "$result" \
    | tee -a "$outcomes"
}

skip() {
  local name=$1 tail=$2 reason=$3
  if [ "${VORTALIX_REQUIRE_ALL_TESTS:-}" = 1 ]; then
    failures=$((failures + 1))
    reason="FAIL: $reason (VORTALIX_REQUIRE_ALL_TESTS=1)"
  else
    reason="skipped: $reason"
  fi
  printf '%-24s %-26s %8s %8s  %s\n' "$name" "$tail" - - "$reason" | tee -a "$outcomes"
}

# same_as_posix DIR ARGS...: the POSIX tool's redirected output on the same
# files must be the same bytes.
same_as_posix() {
  local dir=$1
  shift
  [ -n "$posix_tool" ] || return 0
  local copy=$dir.posix
  (cd "$copy" && timeout "$run_limit" "$posix_tool" "$@" > .out 2> /dev/null)
  cmp -s "$dir/.out" "$copy/.out" || problems="$problems output differs from POSIX"
}

unchanged() {
  cmp -s "$1" "$2" || problems="$problems $(basename "$1") changed"
}

# errors_are DIR LINE...: standard error holds exactly these lines.
errors_are() {
  local dir=$1 expected
  shift
  expected=$(printf '%s\r\n' "$@")
  [ "$(cat "$dir/.err")" = "${expected%$'\n'}" ] ||
    problems="$problems standard error: $(tr -d '\r' < "$dir/.err" | tr '\n' '|')"
}


# --- Rows --------------------------------------------------------------------

d=$(row_dir sample); cp "$sample" "$d/SAMPLE.DSK"; problems=
run "$d" SAMPLE.DSK
cmp -s "$d/SAMPLE.720" "$image" || problems="$problems raw image differs"
same_as_posix "$d" SAMPLE.DSK
record sample SAMPLE.DSK 0

d=$(row_dir usage); problems=
run "$d"
same_as_posix "$d"
record usage "(none)" 0

d=$(row_dir missing); problems=
run "$d" MISSING.DSK
same_as_posix "$d" MISSING.DSK
[ -e "$d/MISSING.720" ] && problems="$problems MISSING.720 created"
record missing MISSING.DSK 53

# Z: is Wine's root directory; its current directory is the process's.
d=$(row_dir drive_z); cp "$sample" "$d/GAME.DSK"; problems=
run "$d" Z:GAME.DSK
[ "$status" = 0 ] && { cmp -s "$d/GAME.720" "$image" || problems="$problems raw image differs"; }
record drive_z Z:GAME.DSK 0

d=$(row_dir drive_a); cp "$sample" "$d/GAME.DSK"; problems=
if [ -e "${WINEPREFIX:-$HOME/.wine}/dosdevices/a:" ]; then
  skip drive_a A:GAME.DSK "drive A: exists in this Wine prefix"
else
  run "$d" A:GAME.DSK
  record drive_a A:GAME.DSK 68
fi

d=$(row_dir above_root); cp "$sample" "$d/GAME.DSK"; problems=
run "$d" 'C:\..\GAME.DSK'
record above_root 'C:\..\GAME.DSK' 64

d=$(row_dir input_is_output); cp "$sample" "$d/GAME.720"; problems=
run "$d" GAME.720
unchanged "$d/GAME.720" "$sample"
record input_is_output GAME.720 55

d=$(row_dir hard_link_output); cp "$sample" "$d/LINK.DSK"; ln "$d/LINK.DSK" "$d/LINK.720"
problems=
run "$d" LINK.DSK
unchanged "$d/LINK.DSK" "$sample"
record hard_link_output LINK.DSK 55 "LINK.720 is a hard link of it"

# A copy of the image as the raw image: its size and first record are the
# image's, so it is taken for the image itself.
d=$(row_dir copy_as_output); cp "$sample" "$d/GAME.DSK"; cp "$sample" "$d/GAME.720"; problems=
run "$d" GAME.DSK
unchanged "$d/GAME.DSK" "$sample"
unchanged "$d/GAME.720" "$sample"
record copy_as_output GAME.DSK 55 "GAME.720 is a copy of it"

# An older raw image keeps its bytes until the first piece: here the first
# read fails (the image is the process's own memory file).
d=$(row_dir first_read_fails); ln -s /proc/self/mem "$d/GAME.DSK"
printf 'an older raw image' > "$d/GAME.720"; problems=
run "$d" GAME.DSK
[ "$status" = 0 ] && problems="$problems converted"
[ "$(cat "$d/GAME.720")" = "an older raw image" ] || problems="$problems GAME.720 changed"
status=$([ "$status" = 0 ] && echo 0 || echo failed)
record first_read_fails GAME.DSK failed "GAME.720 kept"

# One run per raw image: another program holds the lock on the byte far
# beyond the end that a run takes (a POSIX lock, which Wine's LockFileEx
# meets), and the run gives 70, leaving the file alone.
d=$(row_dir locked_output); cp "$sample" "$d/GAME.DSK"; printf 'another run' > "$d/GAME.720"
problems=
if command -v python3 > /dev/null; then
  python3 -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 1 << 62, 0)
print("locked", flush=True)
time.sleep(float(sys.argv[2]))
' "$d/GAME.720" "$run_limit" > "$d/.holder" &
  holder=$!
  for _ in $(seq 100); do grep -q locked "$d/.holder" && break; sleep 0.1; done
  run "$d" GAME.DSK
  kill "$holder" 2> /dev/null
  wait "$holder" 2> /dev/null
  [ "$(cat "$d/GAME.720")" = "another run" ] || problems="$problems GAME.720 changed"
  grep -qF 'vortalix: GAME.720: permission denied (error 70: another program holds a lock on the file)' \
    "$d/.err" || problems="$problems no line of the lock"
  record locked_output GAME.DSK 70 "held by another program"
else
  skip locked_output GAME.DSK "python3 missing (it holds the lock)"
fi

# Wine shows a file without write permission as read-only; run as root it
# would still let it be written, which the tool's own check refuses.
d=$(row_dir read_only_output); cp "$sample" "$d/GAME.DSK"; printf 'old' > "$d/GAME.720"
chmod a-w "$d/GAME.720"; problems=
run "$d" GAME.DSK
[ "$(cat "$d/GAME.720")" = old ] || problems="$problems GAME.720 changed"
same_as_posix "$d" GAME.DSK
record read_only_output GAME.DSK 75

d=$(row_dir read_only_input); cp "$sample" "$d/GAME.DSK"; chmod a-w "$d/GAME.DSK"
problems=
run "$d" GAME.DSK
cmp -s "$d/GAME.720" "$image" || problems="$problems raw image differs"
unchanged "$d/GAME.DSK" "$sample"
record read_only_input GAME.DSK 0

d=$(row_dir directory_name); mkdir "$d/SUB"; problems=
run "$d" SUB
same_as_posix "$d" SUB
record directory_name SUB 75

d=$(row_dir missing_directory); problems=
run "$d" 'NODIR\GAME.DSK'
same_as_posix "$d" 'NODIR\GAME.DSK'
record missing_directory 'NODIR\GAME.DSK' 76

d=$(row_dir nul); problems=
run "$d" NUL
grep -q 'Hecho' "$d/.out" || problems="$problems no completion line"
[ -z "$(ls "$d")" ] || problems="$problems files written"
record nul NUL 0 "NUL.720 is the null device too"

# The 8.3 rules cut the name after G, inside the two bytes of "ó".
d=$(row_dir name_cut_in_utf8); problems=
run "$d" $'ABCDEFG\xc3\xb3.DSK'
record name_cut_in_utf8 'ABCDEFGó.DSK' 64

# long_name_row ROW TAIL ARGS...: one long file name beside nothing else,
# read through its short name and converted into the raw image named after
# it, with nothing on standard error.
long_name_row() {
  local name=$1 tail=$2
  shift 2
  d=$(row_dir "$name"); cp "$sample" "$d/Monkey Island.dsk"; problems=
  run "$d" "$@"
  made=$(cd "$d" && ls *.720 2> /dev/null)
  [ "$made" = "Monkey Island.720" ] || problems="$problems wrote '$made'"
  cmp -s "$d/Monkey Island.720" "$image" || problems="$problems no raw image"
  [ ! -s "$d/.err" ] || problems="$problems standard error: $(tr -d '\r' < "$d/.err")"
  unchanged "$d/Monkey Island.dsk" "$sample"
  record "$name" "$tail" 0 "wrote $made"
}
long_name_row long_name '"Monkey Island.dsk"' 'Monkey Island.dsk'
# The arguments joined by one blank: typed without quotes, the same name.
long_name_row long_name_unquoted 'Monkey Island.dsk' Monkey Island.dsk

# A long directory is the real directory: the raw image lands beside the
# image in it, under the name typed.
d=$(row_dir long_directory); mkdir "$d/My Old Games"; cp "$sample" "$d/My Old Games/game.dsk"
problems=
run "$d" 'My Old Games\game.dsk'
cmp -s "$d/My Old Games/game.720" "$image" || problems="$problems raw image differs"
record long_directory '"My Old Games\game.dsk"' 0

# The English line after a failure, as on POSIX.
d=$(row_dir error_line); problems=
run "$d" MISSING.DSK
[ "$(cat "$d/.err")" = $'vortalix: MISSING.DSK: file not found (error 53: no such file or directory)\r' ] \
  || problems="$problems standard error: $(tr -d '\r' < "$d/.err")"
record error_line MISSING.DSK 53

# A conversion that completes with a warning: 1, the completion line, and
# the line that says why.
d=$(row_dir short_image); head -c 1000 "$sample" > "$d/SHORT.DSK"; problems=
run "$d" SHORT.DSK
grep -q 'Hecho' "$d/.out" || problems="$problems no completion line"
[ "$(stat -c %s "$d/SHORT.720" 2> /dev/null)" = 737280 ] || problems="$problems no raw image"
[ "$(cat "$d/.err")" = $'vortalix: SHORT.DSK is 1,000 bytes long, not the 737,281 of a DSK image: the raw image ends in 736,281 zero bytes\r' ] \
  || problems="$problems standard error: $(tr -d '\r' < "$d/.err")"
same_as_posix "$d" SHORT.DSK
record short_image SHORT.DSK 1

d=$(row_dir dropped_text); cp "$sample" "$d/Dune.dsk"; mkdir "$d/out"; problems=
run "$d" Dune.dsk -o out
cmp -s "$d/Dune.720" "$image" || problems="$problems raw image differs"
[ -z "$(ls "$d/out")" ] || problems="$problems out is not empty"
[ "$(cat "$d/.err")" = $'vortalix: "-o out" was not read: the tool takes one name, the DSK image, and a DOS name ends three characters after its dot; vortalix-convert-all.exe -o DIR writes the raw images into DIR\r' ] \
  || problems="$problems standard error: $(tr -d '\r' < "$d/.err")"
same_as_posix "$d" Dune.dsk -o out
record dropped_text 'Dune.dsk -o out' 1

for word in KYBD:54 SCRN:54 CONS:54 LPT1:54 PIPE:68; do
  d=$(row_dir "device_${word%%:*}"); cp "$sample" "$d/GAME.DSK"; problems=
  run "$d" "${word%:*}:"
  same_as_posix "$d" "${word%:*}:"
  record "device_${word%%:*}" "${word%:*}:" "${word##*:}"
done

# A port is present when it opens: Wine's COM1 is the machine's /dev/ttyS0.
for port in 1 2; do
  d=$(row_dir "com$port"); problems=
  if stty -F /dev/ttyS$((port - 1)) > /dev/null 2>&1; then
    expected=55
  else
    expected=68
  fi
  run "$d" "COM$port:"
  record "com$port" "COM$port:" $expected "/dev/ttyS$((port - 1))"
done

# A full disk: a small tmpfs, as a file-size limit kills Wine instead.
d=$(row_dir full_disk); mkdir "$d/SMALL"; problems=
if mount -t tmpfs -o size=1100k tmpfs "$d/SMALL" 2> /dev/null; then
  # Not sparse: the input takes 724 KiB of the 1,100, the raw image cannot fit.
  cp --sparse=never "$sample" "$d/SMALL/GAME.DSK"
  run "$d" 'SMALL\GAME.DSK'
  written=$(stat -c %s "$d/SMALL/GAME.720" 2> /dev/null || echo 0)
  [ "$written" -gt 0 ] && cmp -s -n "$written" "$d/SMALL/GAME.720" "$image" \
    || problems="$problems raw image is not what was written"
  unchanged "$d/SMALL/GAME.DSK" "$sample"
  record full_disk 'SMALL\GAME.DSK' 61 "$written bytes written"
  umount "$d/SMALL"
else
  skip full_disk 'SMALL\GAME.DSK' "cannot mount a tmpfs"
fi

# Waits (up to the run limit) until the tool started in tmux has left its
# exit status in the row's directory.
wait_for_status() {
  for _ in $(seq "$((run_limit * 10))"); do
    [ -s "$1/.status" ] && break
    sleep 0.1
  done
}

# The tmux servers' sockets, in a short folder of this run's own (a socket's
# path holds at most 107 bytes), removed at the end.
sockets=$(mktemp -d "${TMPDIR:-/tmp}/vortalix-smoke-XXXXXX")
trap 'rm -rf -- "$sockets"' EXIT

# Wine's headless console cannot open CON (error 6); inside tmux it can.
d=$(row_dir console_as_input); cp "$sample" "$d/GAME.DSK"; problems=
if [ -n "${VORTALIX_TMUX:-}" ] && [ -x "$VORTALIX_TMUX" ]; then
  socket=$sockets/input
  "$VORTALIX_TMUX" -S "$socket" new-session -d -x 80 -y 25 \
    "cd '$d' && '$launcher' '$tool' CON > .out 2> .err; echo \$? > .status"
  wait_for_status "$d"
  "$VORTALIX_TMUX" -S "$socket" kill-server 2> /dev/null
  status=$(cat "$d/.status" 2> /dev/null || echo 124)
  errors_are "$d" 'vortalix: CON: bad file mode (error 54: a device name: the console)'
  record console_as_input CON 54 "in tmux"
else
  skip console_as_input CON "tmux was not found when the tests were configured"
fi

# On the console: the banner's "ó" through UTF-16, the window's width, and,
# as the console is the tool's alone here, a key awaited after the last line,
# asked for once by the key prompt's line.
d=$(row_dir on_the_console); cp "$sample" "$d/GAME.DSK"; problems=
if [ -n "${VORTALIX_TMUX:-}" ] && [ -x "$VORTALIX_TMUX" ]; then
  socket=$sockets/console
  "$VORTALIX_TMUX" -S "$socket" new-session -d -x 60 -y 25 \
    "cd '$d' && '$launcher' '$tool' GAME.DSK 2> .err; echo \$? > .status; sleep 60"
  screen=
  for _ in $(seq "$((run_limit * 10))"); do
    screen=$("$VORTALIX_TMUX" -S "$socket" capture-pane -p)
    grep -q 'Hit any key' <<< "$screen" && break
    sleep 0.1
  done
  grep -q 'Hecho' <<< "$screen" || problems="$problems no completion line"
  [ "$(grep -c 'Hit any key to return to system' <<< "$screen")" = 1 ] \
    || problems="$problems the key prompt's line is not there once"
  grep -q 'conversión' <<< "$screen" || problems="$problems no \"ó\" on the screen"
  grep -qx '(Raw File)\|File)' <<< "$screen" || problems="$problems not wrapped at 60 columns"
  [ -e "$d/.status" ] && problems="$problems ended without waiting for a key"
  "$VORTALIX_TMUX" -S "$socket" send-keys x
  wait_for_status "$d"
  "$VORTALIX_TMUX" -S "$socket" kill-server 2> /dev/null
  status=$(cat "$d/.status" 2> /dev/null || echo 124)
  cmp -s "$d/GAME.720" "$image" || problems="$problems raw image differs"
  record on_the_console GAME.DSK 0 "in tmux, 60 columns"
else
  skip on_the_console GAME.DSK "tmux was not found when the tests were configured"
fi

# The lines on standard error in Windows' words: the hints name the .exe and
# README.txt, "/?" asks for help, a drive that is not there, a folder.
d=$(row_dir help_switch); problems=
run "$d" '/?'
errors_are "$d" 'vortalix: /?: bad file name (error 64)' \
  'vortalix: the tool takes no options, only the name of one DSK image (see README.txt)'
record help_switch '/?' 64

d=$(row_dir joined_hint); cp "$sample" "$d/dos.dsk"; cp "$sample" "$d/uno.dsk"; problems=
run "$d" dos.dsk uno.dsk
errors_are "$d" 'vortalix: dos.dsk uno.dsk: no such file or directory, and not a DOS name (error 64)' \
  'vortalix: the 2 arguments were joined into one name; vortalix-convert-all.exe converts several images and folders'
record joined_hint 'dos.dsk uno.dsk' 64

d=$(row_dir no_such_drive); cp "$sample" "$d/GAME.DSK"; problems=
if [ -e "${WINEPREFIX:-$HOME/.wine}/dosdevices/q:" ]; then
  skip no_such_drive Q:GAME.DSK "drive Q: exists in this Wine prefix"
else
  run "$d" Q:GAME.DSK
  errors_are "$d" 'vortalix: Q:GAME.DSK: device unavailable (error 68: no such drive)'
  record no_such_drive Q:GAME.DSK 68
fi

d=$(row_dir folder_words); mkdir "$d/SUB"; problems=
run "$d" SUB
errors_are "$d" 'vortalix: SUB: path/file access error (error 75: is a folder)'
record folder_words SUB 75

# Wine's printer ports are the host's /dev/lp*, missing here: the port's
# name cannot be opened, and the line says what the name is.
d=$(row_dir printer_port); problems=
if [ -e /dev/lp0 ]; then
  skip printer_port PRN "this machine has a printer port (/dev/lp0)"
else
  run "$d" PRN
  errors_are "$d" 'vortalix: PRN: file not found (error 53: a device name: a printer port)'
  record printer_port PRN 53
fi

# In tmux the console is the tool's alone: started with no name, as by a
# double click, it says what to drop where after the usage line, then waits
# for a key.
d=$(row_dir double_click); problems=
if command -v tmux > /dev/null; then
  socket=vortalix-smoke-click-$$
  tmux -L "$socket" new-session -d -x 80 -y 25 \
    "cd '$d' && '$launcher' '$tool' 2> .err; echo \$? > .status; sleep 60"
  screen=
  for _ in $(seq "$((run_limit * 10))"); do
    screen=$(tmux -L "$socket" capture-pane -p)
    grep -q 'Hit any key' <<< "$screen" && break
    sleep 0.1
  done
  grep -q 'Uso:' <<< "$screen" || problems="$problems no usage line"
  tmux -L "$socket" send-keys x
  wait_for_status "$d"
  tmux -L "$socket" kill-server 2> /dev/null
  status=$(cat "$d/.status" 2> /dev/null || echo 124)
  errors_are "$d" 'vortalix: to convert a DSK image, drop it onto vortalix.exe, or several onto vortalix-convert-all.exe'
  record double_click "(none)" 0 "in tmux"
else
  skip double_click "(none)" "tmux missing"
fi

[ -n "$posix_tool" ] || skip posix_comparison "(all)" "VORTALIX_POSIX_TOOL not set"

echo "outcomes: $outcomes"
[ "$failures" = 0 ]
