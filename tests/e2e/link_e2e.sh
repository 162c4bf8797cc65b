#!/usr/bin/env bash
# link_e2e.sh PROGRAM MKDATA ARTIFACTS: runs the dictionary on Xvfb over the
# sample data folder and clicks a cross-reference with xdotool: "apple" is
# opened from the prefix search, the page scrolled by the wheel until its
# link to "pie" (drawn in the link colour) shows, and the link clicked. The
# page view must then show exactly what a double-click on the prefix hit of
# "pie" shows (page, selection, scroll): their screenshots are compared.
set -euo pipefail
program=$1 mkdata=$2 artifacts=$3

for tool in Xvfb xdotool import compare convert; do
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

mkdir -p "$work/app" "$artifacts"
rm -f "$artifacts"/*.png
cp "$program" "$work/app/dictionary"
"$mkdata" --sample --out "$work/app/data" >/dev/null

start_virtual_display 1024 768 || fail "no virtual display"
export QT_QPA_PLATFORM=xcb

"$work/app/dictionary" >"$work/program.log" 2>&1 &
program_pid=$!
wait_for_main_window || fail "no main window"
sleep 1

# The page view (RichEdit1) in the window, its scroll bar aside.
view_x=18 view_y=122 view_w=390 view_h=293
click() { xdotool mousemove $((origin_x + $1)) $((origin_y + $2)) click 1; }
# shoot NAME: the page view's part of the screen, into ARTIFACTS/NAME.png.
shoot() {
    sleep 1.5
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended before $1"
    import -window root -crop "${view_w}x${view_h}+$((origin_x + view_x))+$((origin_y + view_y))" +repage \
        "$artifacts/$1.png"
}
prefix_hit() {  # prefix_hit WORD: types WORD into the prefix field, double-clicks the first hit
    click $((448 + 12 + 80)) $((110 + 30 + 9))
    xdotool key ctrl+a BackSpace
    xdotool type --delay 60 "$1"
    sleep 0.5
    xdotool mousemove $((origin_x + 448 + 12 + 30)) $((origin_y + 110 + 56 + 6)) click --repeat 2 --delay 60 1
}

prefix_hit apple
shoot 01-apple
# The link: its underline, the pixels of the page view in the palette's link
# colour (which nothing else has; the glyphs above it are smoothed). Scrolled
# down a wheel step at a time until it shows; clicked on the underline, in
# the middle of the word.
underline=
for _ in $(seq 12); do
    underline=$(convert "$artifacts/01-apple.png" txt:- | grep -i "#0000FF\b" | awk -F'[,:]' '{print $1, $2}' || true)
    [ -n "$underline" ] && break
    xdotool mousemove $((origin_x + view_x + 100)) $((origin_y + view_y + 100)) click 5
    shoot 01-apple
done
[ -n "$underline" ] || fail "no link drawn in the link colour on the page of apple"
read -r link_x link_y < <(printf '%s\n' "$underline" | awk 'NR == 1 { y = $2 } $2 == y { sum += $1; n++ } END { printf "%d %d\n", sum / n, y }')
echo "a link at $link_x,$link_y of the page view"
xdotool mousemove $((origin_x + view_x + link_x)) $((origin_y + view_y + link_y)) click 1
shoot 02-link-clicked
changed=$(compare -metric AE "$artifacts/01-apple.png" "$artifacts/02-link-clicked.png" null: 2>&1 || true)
[ "${changed%% *}" != 0 ] || fail "the click on the link changed nothing in the page view"

click $((456 + 12)) $((316 + 12))   # the letter A: back to the page of apple
shoot 03-letter-a
prefix_hit pie
shoot 04-pie-by-prefix-hit
different=$(compare -metric AE "$artifacts/02-link-clicked.png" "$artifacts/04-pie-by-prefix-hit.png" null: 2>&1 || true)
[ "${different%% *}" = 0 ] || fail "the link showed the page view otherwise than the prefix hit of pie ($different pixels differ)"

kill -0 "$program_pid" 2>/dev/null || fail "the program is not running at the end"
click $((604 + 14)) $((2 + 14))
echo "PASS: screenshots in $artifacts"
