#!/usr/bin/env bash
# Builds the sample disk images used to try out vortalix:
#
#   SAMPLE.IMG  a 720 KB FAT12 floppy image (737,280 bytes) holding LEEME.TXT
#   SAMPLE.DSK  the same disk in DSK form: one leading byte, then SAMPLE.IMG
#
# Usage: make-sample.sh [OUTPUT-DIRECTORY]
#   The files are written to OUTPUT-DIRECTORY, by default the directory that
#   holds this script. Existing files of the same names are replaced.
#
# The result is the same, byte for byte, on every run: the volume id, the
# volume label and every time stamp on the disk are fixed.
#
# Needs mkfs.fat (dosfstools) and mcopy (mtools).
set -euo pipefail

script_dir=$(cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
out_dir=${1:-$script_dir}

readonly VOLUME_ID=20241224          # 32-bit hexadecimal volume serial number
readonly VOLUME_LABEL=VORTALIX       # at most 11 characters
readonly FILE_DATE='2024-12-24 12:00:00'
readonly LEADING_BYTE='\0126'        # for printf %b: octal 126, 0x56, the letter "V"
readonly RAW_SIZE=737280             # 720 x 1024
readonly DSK_SIZE=$((RAW_SIZE + 1))

for tool in mkfs.fat mcopy; do
  if ! command -v "$tool" >/dev/null 2>&1 && [[ ! -x /usr/sbin/$tool && ! -x /sbin/$tool ]]; then
    echo "make-sample.sh: $tool not found (install dosfstools and mtools)" >&2
    exit 1
  fi
done
mkfs_fat=$(command -v mkfs.fat || echo /usr/sbin/mkfs.fat)
[[ -x $mkfs_fat ]] || mkfs_fat=/sbin/mkfs.fat

if [[ ! -d $out_dir ]]; then
  echo "make-sample.sh: $out_dir is not a directory" >&2
  exit 1
fi

# Fixed environment: FAT time stamps are local time, and the user's mtools
# settings must not change what is written.
export TZ=UTC LC_ALL=C
export MTOOLSRC=/dev/null MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

# The text file, with DOS line ends.
printf '%s\r\n' \
  'Disco de muestra para Vortalix' \
  '------------------------------' \
  '' \
  'Este disquete de 720 KB (FAT12) lleva un solo fichero: este.' \
  'SAMPLE.DSK es el mismo disco con un byte delante; VORTALIX' \
  'quita ese byte y escribe SAMPLE.720, que debe ser igual a' \
  'SAMPLE.IMG byte a byte.' \
  '' \
  'Para ver el contenido del disco:  mdir -i SAMPLE.720 ::' \
  'Para leer este texto:             mtype -i SAMPLE.720 ::LEEME.TXT' \
  >"$work/LEEME.TXT"
touch -d "$FILE_DATE" "$work/LEEME.TXT"

# 720 blocks of 1 KiB: mkfs.fat picks the standard 720 KB floppy layout
# (media byte 0xF9, 9 sectors per track, 2 heads, 80 cylinders, 112 root
# directory entries). --invariant fixes the time-based fields; it has to come
# before -i, whose serial number it would otherwise replace with its own.
"$mkfs_fat" --invariant -C -F 12 -i "$VOLUME_ID" -n "$VOLUME_LABEL" \
  "$work/SAMPLE.IMG" $((RAW_SIZE / 1024)) >/dev/null
mcopy -m -i "$work/SAMPLE.IMG" "$work/LEEME.TXT" ::LEEME.TXT

{ printf '%b' "$LEADING_BYTE"; cat "$work/SAMPLE.IMG"; } >"$work/SAMPLE.DSK"

size_img=$(stat -c %s "$work/SAMPLE.IMG")
size_dsk=$(stat -c %s "$work/SAMPLE.DSK")
if (( size_img != RAW_SIZE || size_dsk != DSK_SIZE )); then
  echo "make-sample.sh: unexpected sizes: SAMPLE.IMG $size_img, SAMPLE.DSK $size_dsk" >&2
  exit 1
fi

mv -f -- "$work/SAMPLE.IMG" "$out_dir/SAMPLE.IMG"
mv -f -- "$work/SAMPLE.DSK" "$out_dir/SAMPLE.DSK"
echo "wrote $out_dir/SAMPLE.IMG ($size_img bytes) and $out_dir/SAMPLE.DSK ($size_dsk bytes)"
