#!/usr/bin/env bash
# Converts every DSK image in the given directories into its raw image.
#
# Usage: convert-all.sh DIRECTORY...
#
# Each directory is looked at on its own, without going into subdirectories.
# Every entry whose name ends in .dsk, in any case, is an image. vortalix runs
# in the image's own directory with the bare file name, so the name rules see
# only that name. The report says, one line each, which images converted,
# which failed (with the tool's error number) and which were left alone.
#
# The raw image's name is the image's name cut before its last "." and to
# eight characters, with ".720" added; the tool matches names without regard
# to case. Two images that would give the same raw image name are both left
# alone and named, since the second would replace the first one's raw image.
# A raw image from an earlier run is replaced, as the tool does, and the
# report says so.
#
# Exit status: 0 when every image converted, 1 when one did not, 2 for a
# wrong call. VORTALIX names the tool (default: vortalix on the PATH).
set -uo pipefail
# Byte order for the listing and ASCII-only case, as the tool's names have.
export LC_ALL=C

tool=${VORTALIX:-vortalix}

if (( $# == 0 )); then
  echo "usage: convert-all.sh DIRECTORY..." >&2
  exit 2
fi
if ! resolved=$(command -v -- "$tool"); then
  echo "convert-all.sh: $tool not found (install vortalix, or set VORTALIX)" >&2
  exit 2
fi
# The tool runs from the images' directories; a relative path would miss it.
case $resolved in
  /*) tool=$resolved ;;
  *) tool=$PWD/$resolved ;;
esac

converted=0 failed=0 left_alone=0

# The raw image's name, upper-cased: the key under which names collide.
raw_image_key() {
  local base=${1%.*}
  base=${base:0:8}
  key=${base^^}.720
}

# "a and b", "a, b and c".
join_names() {
  joined=$1
  shift
  while (( $# > 1 )); do joined+=", $1"; shift; done
  joined+=" and $1"
}

convert_directory() {
  local dir=$1 path name key
  local -a images=()
  local -A count=() first=() earlier=()

  for path in "$dir"/*; do
    [[ -e $path || -L $path ]] || continue  # the pattern itself: no entries
    name=${path##*/}
    raw_image_key "$name"
    case ${name,,} in
      *.dsk)
        [[ -n ${first[$key]:-} ]] || first[$key]=$name
        count[$key]=$(( ${count[$key]:-0} + 1 ))
        images+=("$name")
        ;;
      *.720)
        # The tool takes the first in byte order when the typed one is absent.
        [[ -n ${earlier[${name^^}]:-} ]] || earlier[${name^^}]=$name
        ;;
    esac
  done

  local status typed replaced both other group_key
  local -a group
  for name in "${images[@]}"; do
    raw_image_key "$name"
    if (( count[$key] > 1 )); then
      [[ ${first[$key]} == "$name" ]] || continue  # named with the first one
      group_key=$key
      group=()
      for other in "${images[@]}"; do
        raw_image_key "$other"
        [[ $key == "$group_key" ]] && group+=("$dir/$other")
      done
      key=$group_key
      join_names "${group[@]}"
      both=all
      (( ${#group[@]} == 2 )) && both=both
      echo "$joined: not converted, $both would write $key"
      left_alone=$(( left_alone + ${#group[@]} ))
      continue
    fi
    typed=${name%.*}
    typed=${typed:0:8}.720
    if [[ -e $dir/$typed || -L $dir/$typed ]]; then
      replaced=$typed
    else
      replaced=${earlier[$key]:-}
    fi
    (cd -- "$dir" && "$tool" "$name" >/dev/null 2>&1 </dev/null)
    status=$?
    if (( status != 0 )); then
      echo "$dir/$name: failed, error $status"
      failed=$(( failed + 1 ))
    elif [[ -n $replaced ]]; then
      echo "$dir/$name -> $dir/$replaced, replacing the raw image of an earlier run"
      converted=$(( converted + 1 ))
    else
      echo "$dir/$name -> $dir/$typed"
      converted=$(( converted + 1 ))
    fi
  done
}

for dir in "$@"; do
  dir=${dir%/}
  [[ -n $dir ]] || dir=/
  if [[ ! -d $dir ]]; then
    echo "$dir: not a directory"
    failed=$(( failed + 1 ))
    continue
  fi
  convert_directory "$dir"
done

echo "$converted converted, $failed failed, $left_alone not converted"
(( failed == 0 && left_alone == 0 ))
