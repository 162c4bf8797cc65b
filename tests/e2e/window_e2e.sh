#!/usr/bin/env bash
# window_e2e.sh PROGRAM MKDATA ARTIFACTS: runs the dictionary on Xvfb over a
# sample data folder and drives it with xdotool: a letter button, a prefix
# typed, a hit double-clicked, the find dialog, the about window opened and
# closed. After every step a screenshot goes to ARTIFACTS, and the step must
# have changed the screen. The program must still run at the end, and its
# close button must end it.
set -euo pipefail
program=$1 mkdata=$2 artifacts=$3

for tool in Xvfb xdotool import compare; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages xvfb, xdotool, imagemagick)"
        exit 77
    fi
done

. "$(dirname "$0")/../../scripts/virtual-display.sh"
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" >&2
    exit 1
}

# The program reads the data folder beside itself: a copy of it beside a fresh sample.
mkdir -p "$work/app" "$artifacts"
rm -f "$artifacts"/*.png
cp "$program" "$work/app/dictionary"
"$mkdata" --sample --out "$work/app/data" >/dev/null

start_virtual_display 1024 768 || fail "no virtual display"
export QT_QPA_PLATFORM=xcb

"$work/app/dictionary" >"$work/program.log" 2>&1 &
program_pid=$!

# The main window: its title is the title line of the sample.
wait_for_main_window || fail "no main window"
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "the window is ${WIDTH}x${HEIGHT}, not 640x480"
sleep 1

step=0 previous=
shoot() {  # shoot NAME: a screenshot that must differ from the one before
    step=$((step + 1))
    sleep 1.5
    local shot
    shot=$(printf '%s/%02d-%s.png' "$artifacts" "$step" "$1")
    import -window root "$shot"
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended after step $1"
    if [ -n "$previous" ]; then
        local changed
        changed=$(compare -metric AE "$previous" "$shot" null: 2>&1 || true)
        [ "${changed%% *}" != 0 ] || fail "step $1 changed nothing on the screen"
    fi
    previous=$shot
    echo "step $step: $1 -> $shot"
}
click() { xdotool mousemove $((origin_x + $1)) $((origin_y + $2)) click 1; }

import -window root "$artifacts/00-start.png"
previous=$artifacts/00-start.png

click $((504 + 12)) $((316 + 12))                      # the letter C
shoot letter-c
click $((448 + 12 + 80)) $((110 + 30 + 9))             # the prefix field
xdotool type --delay 60 'ca'
shoot prefix-ca
xdotool mousemove $((origin_x + 448 + 12 + 30)) $((origin_y + 110 + 56 + 6)) click --repeat 2 --delay 60 1  # the first hit
shoot hit-double-click
click $((367 + 27)) $((428 + 23))                      # the magnifying glass
shoot find-dialog
xdotool search --onlyvisible --name 'Найти' >/dev/null 2>&1 || fail "no find dialog"
xdotool key Escape
click $((437 + 39)) $((39 + 33))                       # о ...
shoot about-open
click 320 240                                          # a click on the about picture closes it
shoot about-closed

kill -0 "$program_pid" 2>/dev/null || fail "the program is not running at the end"
echo "the program is still running"

click $((604 + 14)) $((2 + 14))                         # the close button ends the program
for _ in $(seq 40); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.25
done
if kill -0 "$program_pid" 2>/dev/null; then fail "the close button did not end the program"; fi
program_pid=
echo "PASS: screenshots in $artifacts"
