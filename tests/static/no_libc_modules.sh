#!/usr/bin/env bash
# The fully static tool loads nothing of the machine's C library: on a
# terminal whose locale is a Latin-1 one generated here (so that the
# machine's C library could load it and its conversion module), strace sees
# no open of a conversion module, a locale, the locale archive or a shared
# library, and the banner's "ó" reaches the terminal as 0xF3, from the
# tool's own table. Other locale names: the codeset part of the name
# decides, installed or not.
#
# Usage: tests/static/no_libc_modules.sh BINARY
#
# Needs strace, script (util-linux), localedef and the es_ES source of
# Debian's locales, and readelf; installs nothing, and fails when any is
# missing.
set -euo pipefail

fail() { printf 'no_libc_modules: FAILED: %s\n' "$*" >&2; exit 1; }
log() { printf 'no_libc_modules: %s\n' "$*"; }

(( $# == 1 )) || fail "usage: $0 BINARY"
binary=$(realpath -- "$1") || fail "no such binary: $1"
[[ -x $binary ]] || fail "$binary is not an executable"
for program in strace script localedef locale readelf; do
  command -v "$program" >/dev/null || fail "$program is not installed"
done
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
sample=$source_dir/examples/SAMPLE.DSK
[[ -f $sample ]] || fail "no $sample"

# A dynamic binary would load the modules by design: the check means
# nothing for it.
readelf -l "$binary" | grep -q 'INTERP' && fail "$binary is not fully static (it names a loader)"
readelf -d "$binary" | grep -q '(NEEDED)' && fail "$binary needs shared libraries"

scratch=$(mktemp -d /tmp/vortalix-no-libc-XXXXXX)
trap 'rm -rf -- "$scratch"' EXIT
mkdir "$scratch/locales"
localedef -i es_ES -f ISO-8859-1 "$scratch/locales/es_ES.ISO-8859-1" >/dev/null 2>&1 ||
  fail "localedef could not make es_ES.ISO-8859-1 (Debian's locales package)"
# The machine's C library takes the generated locale: the binary could
# reach its conversion module too.
charmap=$(LC_ALL=es_ES.ISO-8859-1 LOCPATH=$scratch/locales locale charmap 2>/dev/null)
[[ $charmap == ISO-8859-1 ]] || fail "the generated locale does not load (charmap '$charmap')"

# Files of the C library, its locales and its conversions, wherever the
# machine keeps them; the generated locale too.
c_library_file() {
  [[ $1 == *"/gconv/"* || $1 == *gconv-modules* || $1 == *locale-archive* ||
    $1 == /usr/lib/locale/* || $1 == /usr/share/locale/* || $1 == *locale.alias ||
    $1 == /etc/ld.so.* || $1 == *.so || $1 == *.so.* || $1 == "$scratch/locales"* ]]
}

# One run on a pseudo-terminal of script(1), traced: the screen's bytes in
# $scratch/screen, every path the tool tried to open in $scratch/opened.
traced_on_terminal() {
  local work=$1
  shift
  rm -f -- "$scratch/trace" "$scratch/screen"
  (cd "$work" && env "$@" script -q -e -c "$(printf '%q ' strace -f -qq -e trace=open,openat \
    -o "$scratch/trace" "$binary" "${tool_arguments[@]}")" "$scratch/screen" </dev/null >/dev/null) ||
    fail "the run with ${*} ${tool_arguments[*]} failed (exit status $?)"
  [[ -s $scratch/trace ]] || fail "strace wrote no trace (ptrace refused here?)"
  sed -n 's/^[0-9]* *open\(at\)\?([^"]*"\([^"]*\)".*/\2/p' "$scratch/trace" >"$scratch/opened"
  grep -q '^/dev/tty$' "$scratch/opened" || fail "the trace holds no open of /dev/tty: strace saw no opens"
}

checked=0
# LANG (with LOCPATH for the generated locale), then what "ó" must be.
cases=(
  "LANG=es_ES.ISO-8859-1 LOCPATH=$scratch/locales|"$'\xf3'
  "LC_ALL=es_ES.ISO-8859-1 LOCPATH=$scratch/locales|"$'\xf3'
  "LANG=xx_YY.iso885915|"$'\xf3'
  "LANG=pl_PL.ISO-8859-2|"$'\xf3'
  "LANG=cs_CZ.CP1250|"$'\xf3'
  "LANG=ru_RU.KOI8-R|o"
  "LANG=es_ES|o"
  "LANG=C|o"
  "LANG=xx_YY.utf8|"$'\xc3\xb3'
)
for work_case in usage conversion; do
  work=$scratch/$work_case
  mkdir -p "$work"
  tool_arguments=()
  if [[ $work_case == conversion ]]; then
    cp -- "$sample" "$work/GAME.DSK"
    tool_arguments=(GAME.DSK)
  fi
  for entry in "${cases[@]}"; do
    read -r -a environment <<<"${entry%%|*}"
    o_acute=${entry#*|}
    rm -f -- "$work/GAME.720"
    traced_on_terminal "$work" "${environment[@]}"
    while IFS= read -r path; do
      ! c_library_file "$path" || fail "${environment[*]}, $work_case: the tool opened $path"
    done <"$scratch/opened"
    LC_ALL=C grep -aq "Utilidad de conversi${o_acute}n de imagenes" "$scratch/screen" ||
      fail "${environment[*]}, $work_case: the banner does not show ó as $(printf '%s' "$o_acute" | od -An -tx1)"
    if [[ $work_case == conversion ]]; then
      cmp -s -- "$work/GAME.720" "$source_dir/examples/SAMPLE.IMG" ||
        fail "${environment[*]}: the conversion did not make the sample's raw image"
    fi
    checked=$((checked + 1))
  done
done
log "$checked runs on a terminal under strace: no file of the C library opened, \"ó\" from the tool's own table"
