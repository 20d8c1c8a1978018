#!/usr/bin/env bash
# Loads the bash completion of vortalix and vortalix-convert-all and asks it
# for the words of command lines in a directory that holds images in three
# cases, other files, a directory and a directory named like an image; the
# answers are compared literally. Run once in plain bash, and once more over
# the bash-completion package's own word reading when it is installed.
#
# Usage: completion_test.sh COMPLETION-DIRECTORY
# COMPLETION-DIRECTORY holds the files "vortalix" and "vortalix-convert-all"
# (the source tree's completion/bash, or an installed
# share/bash-completion/completions).
set -euo pipefail
completions=$(realpath -- "$1")
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cd "$work"
mkdir images X.DSK
touch -- game.dsk OTHER.DSK Mixed.Dsk -odd.dsk notes.txt game.720 dsk a.dsk.txt images/inner.dsk
# Names that bash would glob or split, and a home folder of the test's own.
mkdir odd odd/d 'odd/[d]' 'odd/my disks' home home/Downloads
touch -- odd/x.dsk 'odd/[x].dsk' 'odd/*.dsk' 'odd/a b.dsk' $'odd/new\nline.dsk' home/g.dsk
export HOME=$work/home

# Prints, one per line, the completions that bash would offer for the line
# (words split at blanks; a trailing blank starts an empty word).
ask() {
  local line=$1 function
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line COMP_POINT=${#line}
  function=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
  COMPREPLY=()
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

failures=0
check() {
  local line=$1 want=$2 got
  got=$(ask "$line" | tr '\n' ' ')
  if [[ $got != "$want" ]]; then
    printf 'FAILED (%s): "%s" gives "%s", wanted "%s"\n' "$mode" "$line" "$got" "$want"
    failures=$((failures + 1))
  fi
}

run_cases() {
  local all='-odd.dsk Mixed.Dsk OTHER.DSK X.DSK game.dsk home images odd '
  # Before a "--" the batch command would read -odd.dsk as an option.
  local names=${all#-odd.dsk }
  check 'vortalix ' "$all"
  check 'vortalix g' 'game.dsk '
  check 'vortalix O' 'OTHER.DSK '
  check 'vortalix images/' 'images/inner.dsk '
  check 'vortalix n' ''
  check 'vortalix game.dsk ' ''
  check 'vortalix-convert-all ' "$names"
  check 'vortalix-convert-all game.dsk X' 'X.DSK '
  check 'vortalix-convert-all -' '-- --output-directory -o '
  check 'vortalix-convert-all --out' '--output-directory '
  check 'vortalix-convert-all -o ' 'X.DSK home images odd '
  check 'vortalix-convert-all --output-directory i' 'images '
  check 'vortalix-convert-all -o images ' "$names"
  check 'vortalix-convert-all -- ' "$all"
  check 'vortalix-convert-all -- -' '-odd.dsk '
  check 'vortalix odd/[' 'odd/[d] odd/[x].dsk '
  check 'vortalix odd/*' 'odd/*.dsk '
  check 'vortalix odd/a' 'odd/a b.dsk '
  check 'vortalix odd/m' 'odd/my disks '
  # shellcheck disable=SC2088 # the words as bash completes them, tilde kept
  check 'vortalix ~/Dow' '~/Downloads '
  # shellcheck disable=SC2088

  check 'vortalix ~/' '~/Downloads ~/g.dsk '
  # shellcheck disable=SC2088
  check 'vortalix-convert-all -o ~/' '~/Downloads '
  check 'vortalix-convert-all --output-directory=i' '--output-directory=images '
  check 'vortalix-convert-all -o odd/' 'odd/[d] odd/d odd/my disks '
  # One word for a name with a newline, not its two halves.
  ask 'vortalix odd/n' >/dev/null
  [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == $'odd/new\nline.dsk' ]] ||
    { echo "FAILED ($mode): a name with a newline gives ${COMPREPLY[*]@Q}"; failures=$((failures + 1)); }
  local options
  for command in vortalix vortalix-convert-all; do
    options=$(complete -p "$command")
    [[ $options == *'-o filenames'* ]] ||
      { echo "FAILED ($mode): $command is completed without -o filenames: $options"; failures=$((failures + 1)); }
  done
}

# The completion of vortalix-convert-all is loaded first, as bash-completion
# does when that command is completed first; it must bring vortalix's too.
mode='plain bash'
(
  . "$completions/vortalix-convert-all"
  run_cases
  exit "$failures"
) || failures=$((failures + $?))

bash_completion=/usr/share/bash-completion/bash_completion
if [[ -r $bash_completion ]]; then
  mode='with bash-completion'
  (
    set +eu
    . "$bash_completion"
    . "$completions/vortalix-convert-all"
    run_cases
    exit "$failures"
  ) || failures=$((failures + $?))
elif [[ ${VORTALIX_REQUIRE_ALL_TESTS:-} == 1 ]]; then
  echo "FAILED: $bash_completion is not installed (the bash-completion package): checked in plain bash only"
  failures=$((failures + 1))
else
  echo "note: $bash_completion is not installed: checked in plain bash only"
fi
((failures == 0)) || exit 1
echo "completion: all cases passed"
