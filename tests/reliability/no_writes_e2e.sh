#!/usr/bin/env bash
# no_writes_e2e.sh PROGRAM MKDATA: the real program on Xvfb under strace, over
# a sample data folder whose first page archive is damaged: start-up, a letter
# button, a prefix typed and a hit double-clicked, the page and the term
# hits, then the close button. Every file the program or its libraries open
# is logged; none may be opened for writing or created, and no file may be
# removed, renamed or made (the data folder and the program's home are
# compared before and after as well).
set -euo pipefail
program=$1 mkdata=$2

for tool in Xvfb xdotool strace; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages xvfb, xdotool, strace)"
        exit 77
    fi
done

. "$(dirname "$0")/../../scripts/virtual-display.sh"
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" | tail -n 40 >&2
    exit 1
}

mkdir -p "$work/app" "$work/home"
cp "$program" "$work/app/dictionary"
"$mkdata" --sample --out "$work/app/data" >/dev/null
# A hostile page: the archive of the letter C holds random bytes.
head -c 5000 /dev/urandom >"$work/app/data/page/030.cd"

start_virtual_display 1024 768 || fail "no virtual display"
export QT_QPA_PLATFORM=xcb
# A home of its own, so that nothing the libraries might keep there is missed.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The runtime folder's own time changes with the socket of the one window,
# made and removed in it; what it holds must not.
snapshot() { (cd "$work" && find app home \( -path home/runtime -printf '%p\n' \) -o -printf '%p %s %T@\n' | sort); }
snapshot >"$work/before.txt"

strace -f -qq -o "$work/trace.log" \
    -e trace=open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,unlink,unlinkat,truncate,ftruncate,rmdir \
    "$work/app/dictionary" >"$work/program.log" 2>&1 &
program_pid=$!

wait_for_main_window || fail "no main window"
sleep 1
click() { xdotool mousemove $((origin_x + $1)) $((origin_y + $2)) click 1; sleep 0.5; }

click $((504 + 12)) $((316 + 12))                      # the letter C: a damaged archive
click $((480 + 12)) $((316 + 12))                      # the letter B
click $((448 + 12 + 80)) $((110 + 30 + 9))             # the prefix field
xdotool type --delay 60 'ca'
sleep 0.5
xdotool mousemove $((origin_x + 448 + 12 + 30)) $((origin_y + 110 + 56 + 6)) click --repeat 2 --delay 60 1
sleep 0.5
kill -0 "$program_pid" 2>/dev/null || fail "the program is not running after the steps"

click $((604 + 14)) $((2 + 14))                         # the close button ends the program
for _ in $(seq 40); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.25
done
kill -0 "$program_pid" 2>/dev/null && fail "the close button did not end the program"
wait "$program_pid" || true
program_pid=

grep -q 'data/cfg/lb.bs' "$work/trace.log" || fail "the trace shows no index file read"
# An open for writing or creating, or a call that makes, removes or renames a
# file, that succeeded. (Qt checks its runtime folder with a mkdir that fails
# because the folder is there.)
# The one window of the session keeps its socket and the lock file of its
# start in the runtime folder while it runs; both are gone at its end (the
# snapshots below hold the runtime folder).
one_window="\"$XDG_RUNTIME_DIR/dictionary-[^\"/]*\\.socket(\\.lock[^\"/]*)?\""
writes=$(grep -E '(open|openat|openat2)\(.*(O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND)' "$work/trace.log" |
         grep -v '= -1 ' | grep -v -E '"/dev/(null|tty|dri/[^"]*)"' | grep -v -E "$one_window" || true)
changes=$(grep -E '^[0-9]+ +(creat|mkdir|mkdirat|rename|renameat|renameat2|link|linkat|symlink|symlinkat|unlink|unlinkat|truncate|ftruncate|rmdir)\(' \
          "$work/trace.log" | grep -v '= -1 ' | grep -v -E "$one_window" || true)
[ -z "$writes" ] || fail "files opened for writing: $writes"
[ -z "$changes" ] || fail "files made, removed or renamed: $changes"
snapshot >"$work/after.txt"
diff "$work/before.txt" "$work/after.txt" >"$work/diff.txt" || fail "the file tree changed: $(cat "$work/diff.txt")"
echo "PASS: $(grep -c -E 'open(at)?\(' "$work/trace.log") opens traced, none for writing, no file made"
