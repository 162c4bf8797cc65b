#!/usr/bin/env bash
# keyboard_e2e.sh PROGRAM MKDATA DICTLOOKUP ARTIFACTS: the dictionary on Xvfb
# over the sample data, driven by real key events (xdotool) alone, but for
# one click into a field. What a key did is read back through the clipboard
# (Ctrl+C in the page, read with xclip) and from the windows on the display:
# Ctrl+L and Enter in поиск, Down into the list, Alt+Right and Alt+Left,
# Ctrl+F with the find dialog clear of the page text, F3 through every
# occurrence to the not-found message, Tab and Space to a button, Enter twice
# in словарь, Escape on the article, a letter typed into the page, Shift
# with the arrows in the page.
set -euo pipefail
program=$1 mkdata=$2 dictlookup=$3 artifacts=$4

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
export XDG_RUNTIME_DIR=$work/runtime   # the one-window socket of this run only
rm -f "$artifacts"/*.png
cp "$program" "$work/app/dictionary"
"$mkdata" --sample --out "$work/app/data" >/dev/null
page_text() { "$dictlookup" --data "$work/app/data" page "$1"; }

start_virtual_display 1024 768 || fail "no virtual display"
export QT_QPA_PLATFORM=xcb
"$work/app/dictionary" >"$work/program.log" 2>&1 &
program_pid=$!
wait_for_main_window || fail "no main window"
xdotool windowfocus --sync "$window"
sleep 0.5

key() { xdotool key --clearmodifiers --delay 40 "$@"; sleep 0.3; }
# The page's selection, as Ctrl+C copies it.
# xclip serves what it was given from the background until another program
# takes the clipboard: its output goes nowhere, or this would wait for it.
copied() {
    printf '%s' '-nothing-' | xclip -selection clipboard -i >/dev/null 2>&1
    sleep 0.1
    key ctrl+c
    timeout 5 xclip -selection clipboard -o 2>/dev/null || true
}
expect_copied() {  # expect_copied TEXT WHAT
    local got
    got=$(copied)
    [ "$got" = "$1" ] || fail "$2: the page's selection is '$got', not '$1'"
    echo "ok: $2"
}
boxes() { xdotool search --onlyvisible --name 'словарь' 2>/dev/null | wc -l; }  # the main window and any message box

# поиск: Ctrl+L, the beginning of a word, Enter opens the first hit.
key ctrl+l
xdotool type --delay 40 'ca'
key Return
expect_copied cart "Enter in поиск opens the first hit"
# Down moves into the list and through it; Enter there opens the hit.
key ctrl+l
xdotool type --delay 40 'c'
key Down Down Return
expect_copied cat "Down, Down, Enter opens the second hit"
import -window root "$artifacts/01-hit.png"

# Alt+Right and Alt+Left step the pages (the whole page copied: Ctrl+A).
key alt+Right
key ctrl+a
[ "$(copied | head -n 1)" = "$(page_text 040 | head -n 1)" ] || fail "Alt+Right did not show page 040"
echo "ok: Alt+Right"
key alt+Left
key ctrl+a
[ "$(copied | head -n 1)" = "$(page_text 030 | head -n 1)" ] || fail "Alt+Left did not show page 030"
echo "ok: Alt+Left"

# Ctrl+F opens the find dialog with the selection, beside the page text.
key ctrl+l
xdotool type --delay 40 'cat'
key Return
key ctrl+f
dialog=$(xdotool search --onlyvisible --name '^Найти$' 2>/dev/null | head -n 1 || true)
[ -n "$dialog" ] || fail "Ctrl+F opened no find dialog"
import -window root "$artifacts/02-find-dialog.png"
eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/dialog_/')"
page_left=$((origin_x + 18)) page_top=$((origin_y + 122)) page_right=$((origin_x + 18 + 405)) page_bottom=$((origin_y + 122 + 293))
if [ "$dialog_X" -lt "$page_right" ] && [ $((dialog_X + dialog_WIDTH)) -gt "$page_left" ] &&
   [ "$dialog_Y" -lt "$page_bottom" ] && [ $((dialog_Y + dialog_HEIGHT)) -gt "$page_top" ]; then
    fail "the find dialog (${dialog_WIDTH}x${dialog_HEIGHT} at $dialog_X,$dialog_Y) covers the page text"
fi
echo "ok: the find dialog at $dialog_X,$dialog_Y stands clear of the page text"
key Escape
xdotool windowfocus --sync "$window"
sleep 0.2
# F3 steps forward through every further occurrence, then says there is none.
later=$(( $(page_text 030 | grep -o -i cat | wc -l) - 1 ))
for _ in $(seq "$later"); do
    key F3
    [ "$(boxes)" = 1 ] || fail "F3 said not found before the last occurrence"
    [ "$(copied | tr '[:upper:]' '[:lower:]')" = cat ] || fail "F3 did not select the next cat"
done
key F3
[ "$(boxes)" = 2 ] || fail "F3 after the last occurrence showed no message"
import -window root "$artifacts/03-not-found.png"
key Escape
[ "$(boxes)" = 1 ] || fail "Escape did not close the message"
# Without a window manager nobody hands the focus back to the main window.
xdotool windowfocus --sync "$window"
sleep 0.2
echo "ok: F3 went through $later more occurrences to the message"

# Tab to словарь and Space on it; then the search by Enter, the hit by Enter.
key ctrl+l
key Tab Tab Tab Tab Tab Tab Tab Tab Tab space
xdotool mousemove $((origin_x + 448 + 12 + 60)) $((origin_y + 110 + 28 + 9)) click 1   # into the словарь field
sleep 0.3
xdotool type --delay 60 'кот'
key Return Return
import -window root "$artifacts/04-article.png"
[ "$(copied)" = КОТ ] || fail "Enter twice in словарь did not open the article at кот"
echo "ok: Tab, Space, Enter, Enter open the article"
# Escape closes the article: the page's selection is there again.
key Escape
expect_copied cat "Escape closes the article"
# A letter typed into the page starts a search with it.
xdotool type --delay 40 'd'
key Return
expect_copied dark "a letter typed into the page"
# Shift with the arrows extends the page's selection from there.
key shift+Right shift+Right shift+Right
expect_copied "$(printf 'dark\n[d')" "Shift+Right extends the selection"
key shift+Left shift+Left shift+Left
expect_copied dark "Shift+Left takes it back"
key ctrl+shift+Left
[ "$(copied)" = -nothing- ] || fail "Ctrl+Shift+Left did not take the selection back to the word's start"
echo "ok: Ctrl+Shift+Left"

kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
echo "PASS: screenshots in $artifacts"
