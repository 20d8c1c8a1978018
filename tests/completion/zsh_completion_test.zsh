#!/usr/bin/env zsh
# Loads the zsh completion of vortalix and vortalix-convert-all into an
# interactive zsh on a pseudo-terminal (zsh/zpty), the real completion system
# (compinit), and types each command line and a Tab there, in a directory
# that holds images in three cases, other files, a directory named like an
# image and names that the shell would glob or split. The Tab inserts every
# match at once, each quoted as zsh would insert it alone; the words that the
# Tab put in the place of the last word are compared literally.
#
# Usage: zsh -f zsh_completion_test.zsh COMPLETION-DIRECTORY [ZSH]
# COMPLETION-DIRECTORY holds _vortalix (the source tree's completion/zsh, or
# an installed site-functions directory); ZSH, by default the zsh on the
# PATH, is the interactive shell. Exits 77 where this zsh has no
# zsh/zpty module or no pseudo-terminal, or fails then under
# VORTALIX_REQUIRE_ALL_TESTS=1.
emulate -R zsh
setopt err_exit no_unset pipe_fail

# Says why the completion cannot be checked here, and skips (exit 77).
cannot_check() {
  print -r -- "$1: the zsh completion is not checked"
  [[ ${VORTALIX_REQUIRE_ALL_TESTS:-} == 1 ]] && exit 1
  exit 77
}
zmodload zsh/zpty 2>/dev/null || cannot_check "zsh has no zsh/zpty module"
completions=${1:a}
zsh_program=${2:-zsh}
[[ -r $completions/_vortalix ]] || { print -r -- "no _vortalix in $completions"; exit 1 }
work=$(mktemp -d)
trap 'zpty -d completing 2>/dev/null; rm -rf -- $work' EXIT
cd -- $work
mkdir -p tree/images tree/X.DSK tree/odd/d 'tree/odd/[d]' 'tree/odd/my disks' tree/home/Downloads
touch -- tree/{game.dsk,OTHER.DSK,Mixed.Dsk,-odd.dsk,notes.txt,game.720,dsk,a.dsk.txt,images/inner.dsk} \
  tree/odd/{x.dsk,'[x].dsk','*.dsk','a b.dsk',$'new\nline.dsk'} tree/home/g.dsk

# The interactive shell: no start-up files, the completion system, and two
# keys: Tab completes inserting all matches, Ctrl-G writes the count of
# matches and the line into the next answer file and empties the line.
cat >setup.zsh <<EOF
PS1='' RPS1='' PS2='' KEYTIMEOUT=1
export LC_ALL=C HOME=${(q)work}/tree/home
hash -d disks=${(q)work}/tree/odd
cd ${(q)work}/tree
fpath=(${(q)completions} \$fpath)
autoload -Uz compinit
compinit -u -D
integer matches answer
_vortalix_test_complete() {
  _main_complete
  matches=\$compstate[nmatches]
  compstate[insert]=all
}
zle -C vortalix-test-complete complete-word _vortalix_test_complete
_vortalix_test_answer() {
  print -rn -- "\$matches \$BUFFER" >${(q)work}/answer.\$((++answer))
  matches=0 BUFFER=''
  print -n '<answered>'
}
zle -N _vortalix_test_answer
bindkey '^I' vortalix-test-complete
bindkey '^G' _vortalix_test_answer
print -n '<ready>'
EOF
zpty completing ${(q)zsh_program} -f -i || cannot_check "no pseudo-terminal for an interactive zsh"
zpty -w completing "source ${(q)work}/setup.zsh"
zpty -r completing output '*<ready>*'

# Types each line and a Tab, and compares the words that the Tab left in the
# place of the last one (an empty one after a trailing blank), as zsh splits
# them, quotes kept, or "(none)" where nothing matched. Each case is the line
# and, after a tab, the words wanted.
failures=0
integer case=0
while IFS=$'\t' read -r line want; do
  [[ -n $line && $line != '#'* ]] || continue
  line=${line%'<>'}
  zpty -n -w completing "$line"$'\t\a'
  zpty -r completing output '*<answered>*'
  ((++case))
  answer=$(<answer.$case)
  typed=(${(z)line})
  [[ $line == *' ' ]] || typed[-1]=()
  words=(${(z)answer#* })
  got=${(j: :)words[$#typed+1,-1]}
  ((${answer%% *})) || got='(none)'
  if [[ $got != $want ]]; then
    print -r -- "FAILED: ${(qqqq)line} gives ${(qqqq)got}, wanted ${(qqqq)want}"
    ((++failures))
  fi
done <<'EOF'
# line (<> marks a trailing blank)	the words in the place of its last
vortalix <>	-odd.dsk Mixed.Dsk OTHER.DSK X.DSK game.dsk home images odd/
vortalix g	game.dsk
vortalix O	OTHER.DSK
vortalix M	Mixed.Dsk
vortalix images/	images/inner.dsk
vortalix n	(none)
vortalix game.dsk <>	(none)
vortalix -	-odd.dsk
vortalix-convert-all <>	Mixed.Dsk OTHER.DSK X.DSK game.dsk home images odd/
vortalix-convert-all game.dsk X	X.DSK/
vortalix-convert-all -	-- --output-directory -o
vortalix-convert-all --out	--output-directory=
vortalix-convert-all -o <>	X.DSK home images odd/
vortalix-convert-all -o i	images/
vortalix-convert-all -oi	-oimages/
vortalix-convert-all --output-directory i	images/
vortalix-convert-all --output-directory=i	--output-directory=images/
vortalix-convert-all --output-directory=<>	--output-directory=X.DSK --output-directory=home --output-directory=images --output-directory=odd/
vortalix-convert-all -o odd/<>	odd/\[d\] odd/d odd/my\ disks/
vortalix-convert-all -o images <>	Mixed.Dsk OTHER.DSK X.DSK game.dsk home images odd/
vortalix-convert-all -- -	-odd.dsk
vortalix-convert-all -- -o <>	-odd.dsk Mixed.Dsk OTHER.DSK X.DSK game.dsk home images odd/
vortalix-convert-all -o images -- -	-odd.dsk
vortalix odd/<>	odd/\*.dsk odd/\[d\] odd/\[x\].dsk odd/a\ b.dsk odd/d odd/my\ disks odd/new$'\n'line.dsk odd/x.dsk
vortalix odd/\[	odd/\[d\] odd/\[x\].dsk
vortalix odd/\[x	odd/\[x\].dsk
vortalix odd/\*	odd/\*.dsk
vortalix odd/a	odd/a\ b.dsk
vortalix odd/m	odd/my\ disks/
vortalix odd/n	odd/new$'\n'line.dsk
vortalix 'odd/a	'odd/a b.dsk'
vortalix ~/Dow	~/Downloads/
vortalix ~/<>	~/Downloads ~/g.dsk
vortalix ~disks/\[	~disks/\[d\] ~disks/\[x\].dsk
vortalix-convert-all -o ~/<>	~/Downloads/
vortalix-convert-all -o ~disks/<>	~disks/\[d\] ~disks/d ~disks/my\ disks/
EOF
zpty -w completing exit
((failures == 0)) || exit 1
print -r -- "zsh completion: all $case cases passed"
