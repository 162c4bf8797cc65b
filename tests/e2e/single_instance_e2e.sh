#!/usr/bin/env bash
# single_instance_e2e.sh PROGRAM MKDATA ARTIFACTS: look-up from other
# programs on Xvfb over the sample data. `dictionary WORD` starts at WORD's
# entry; while it runs, later starts hand their word over (a word, a form,
# a beginning, a missing word, the primary selection) and end with status 0,
# one process staying, the running window taking the focus; after the
# running one is killed, its socket left behind does not stop a new start.
# What the window shows is read back through the clipboard (Ctrl+C, xclip).
set -euo pipefail
program=$1 mkdata=$2 artifacts=$3

for tool in Xvfb xdotool xclip import; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages xvfb, xdotool, xclip, imagemagick)"
        exit 77
    fi
done

. "$(dirname "$0")/../../scripts/virtual-display.sh"
fail() {
    echo "FAIL: $*" >&2
    import -window root "$artifacts/failure.png" 2>/dev/null || true
    [ -f "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" >&2
    exit 1
}

mkdir -p "$work/app" "$artifacts" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
rm -f "$artifacts"/*.png
cp "$program" "$work/app/dictionary"
"$mkdata" --sample --out "$work/app/data" >/dev/null
dictionary=$work/app/dictionary

# The forms of the command line, without a display.
"$dictionary" --help | grep -q -- '--selection' || fail "--help does not list --selection"
"$dictionary" --help | grep -q 'WORD' || fail "--help does not list WORD"

start_virtual_display 1024 768 || fail "no virtual display"
export QT_QPA_PLATFORM=xcb
status=0
"$dictionary" --frobnicate 2>/dev/null || status=$?
[ "$status" = 2 ] || fail "an unknown option ends with $status, not 2"

key() { xdotool key --clearmodifiers --delay 40 "$@"; sleep 0.3; }
copied() {  # what Ctrl+C copies from the focused control
    printf '%s' '-nothing-' | xclip -selection clipboard -i >/dev/null 2>&1
    sleep 0.1
    key ctrl+c
    timeout 5 xclip -selection clipboard -o 2>/dev/null || true
}
processes() { pgrep -f -c -x "$dictionary.*" || true; }
# hand_over ARGUMENTS...: a later start, which must end at once with status 0.
hand_over() {
    local status=0
    timeout 20 "$dictionary" "$@" >>"$work/second.log" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "a second start ($*) ended with status $status"
    sleep 0.5
    [ "$(processes)" = 1 ] || fail "after a second start ($*) $(processes) processes run, not 1"
}
expect() {  # expect TEXT WHAT: the focused control's selection
    local got
    got=$(copied)
    [ "$got" = "$1" ] || fail "$2: the selection is '$got', not '$1'"
    echo "ok: $2"
}

"$dictionary" cat >"$work/program.log" 2>&1 &
program_pid=$!
wait_for_main_window || fail "no main window"
xdotool windowfocus --sync "$window"
sleep 0.5
expect cat "dictionary cat starts at the entry cat"
import -window root "$artifacts/01-cat.png"
[ -S "$XDG_RUNTIME_DIR/dictionary-${DISPLAY/:/_}.socket" ] || fail "no socket in the runtime folder"

# A second start: its word is shown in the running window, which takes the
# focus from the find dialog.
key ctrl+f
[ "$(xdotool getwindowfocus)" != "$window" ] || fail "the find dialog did not take the focus"
hand_over dog
[ "$(xdotool getwindowfocus)" = "$window" ] || fail "the running window did not come to the front"
expect dog "a second start hands dog over"
hand_over cats
expect cat "a form opens its base form's entry"
hand_over car
expect cart "a beginning opens its first hit"
hand_over zzzq
expect zzzq "a missing word stands selected in поиск"
import -window root "$artifacts/02-missing.png"
# The selection of another program.
printf '%s' ' «Eagle», ' | xclip -selection primary -i >/dev/null 2>&1
hand_over --selection
expect eagle "dictionary --selection looks up the primary selection"
# No word: only to the front.
hand_over
echo "ok: one process after every hand-over"

# A run that crashes leaves its socket; a new start comes up all the same.
kill -KILL "$program_pid"
wait "$program_pid" 2>/dev/null || true
[ -S "$XDG_RUNTIME_DIR/dictionary-${DISPLAY/:/_}.socket" ] || fail "the killed run left no socket to test with"
"$dictionary" bird >"$work/program.log" 2>&1 &
program_pid=$!
wait_for_main_window || fail "no main window after a stale socket"
xdotool windowfocus --sync "$window"
sleep 0.5
expect bird "a start over a stale socket"
hand_over book
expect book "the new window takes the words of later starts"
import -window root "$artifacts/03-after-stale.png"
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=

# Where nothing is drawn for a user (the offscreen platform, as scripts and
# tests run the program side by side) there is no session to share: a second
# start keeps its own window, neither handing over nor leaving a socket.
offscreen_runtime=$work/offscreen-runtime
mkdir -m 700 "$offscreen_runtime"
offscreen=(env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$offscreen_runtime" QT_QPA_PLATFORM=offscreen)
# env execs the program, so program_pid is the program's own (the clean-up stops it).
"${offscreen[@]}" "$dictionary" cat >"$work/offscreen-first.log" 2>&1 &
program_pid=$!
sleep 2
kill -0 "$program_pid" 2>/dev/null || fail "an offscreen start ended at once: $(cat "$work/offscreen-first.log")"
status=0
"${offscreen[@]}" timeout 3 "$dictionary" dog >"$work/offscreen-second.log" 2>&1 || status=$?
[ "$status" = 124 ] || fail "a second offscreen start ended with status $status instead of keeping its own window"
[ -z "$(ls -A "$offscreen_runtime")" ] || fail "offscreen starts left $(ls -A "$offscreen_runtime") in the runtime folder"
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=
echo "ok: offscreen starts keep a window each"
echo "PASS: screenshots in $artifacts"
