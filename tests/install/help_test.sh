#!/usr/bin/env bash
# help_test.sh SOURCE_DIR PROGRAM...: every program answers --help with exit
# status 0 and a usage on standard output that names every option the README
# gives for it (in its `program ...` code spans), and so does its manual page;
# the manual page also names every option of the usage lines --help prints.
set -euo pipefail
source_dir=$1
shift
readme=$source_dir/README.md
status=0
for program in "$@"; do
    name=$(basename "$program")
    help=$("$program" --help) || { echo "FAIL: $name --help exited with $?"; status=1; continue; }
    [ -n "$help" ] || { echo "FAIL: $name --help printed nothing"; status=1; continue; }
    # The README's code spans that begin with the program's name, and their options.
    options=$(grep -o "\`$name [^\`]*\`" "$readme" | grep -oE '(^|[ [|])--?[A-Za-z][A-Za-z-]*' | sed "s/^[ [|]//" | sort -u || true)
    [ -n "$options" ] || { echo "FAIL: the README gives no call of $name"; status=1; continue; }
    manual=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$source_dir/man/$name.1" 2>/dev/null | sed 's/‐/-/g' || true)
    for option in $options; do
        grep -q -- "$option\b" <<<"$help" || { echo "FAIL: $name --help does not name $option"; status=1; }
        grep -q -- "$option\b" <<<"$manual" || { echo "FAIL: the manual page $name(1) does not name $option"; status=1; }
    done
    # The usage lines: from "usage:" to the first empty line.
    usage_options=$(sed -n '/^usage:/,/^$/p' <<<"$help" | grep -oE '(^|[ [|])--?[A-Za-z][A-Za-z-]*' | sed "s/^[ [|]//" | sort -u || true)
    [ -n "$usage_options" ] || { echo "FAIL: $name --help has no usage line with options"; status=1; }
    for option in $usage_options; do
        grep -q -- "$option\b" <<<"$manual" || { echo "FAIL: the manual page $name(1) does not name $option of its usage"; status=1; }
    done
    echo "$name: --help and $name(1) name $(echo $options)"
done
exit $status
