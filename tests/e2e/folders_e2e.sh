#!/usr/bin/env bash
# folders_e2e.sh PROGRAM MKDATA ARTIFACTS: the real program unpacked where a
# user puts it, on Xvfb. It must show its first page with text when it lies
# under a Cyrillic folder, under a folder whose name is not UTF-8 (bytes
# 0xFF 0xFE), and when it is started through a link from another folder.
# The page view's area of a screenshot must hold text: many colours, where an
# empty page is one or two. The same measure on a program whose first page
# archive is missing shows that the measure sees a blank page.
set -euo pipefail
program=$1 mkdata=$2 artifacts=$3

for tool in Xvfb xdotool import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (packages xvfb, xdotool, imagemagick)"
        exit 77
    fi
done

. "$(dirname "$0")/../../scripts/virtual-display.sh"
log=
fail() {
    echo "FAIL: $*" >&2
    [ -n "$log" ] && [ -f "$log" ] && sed 's/^/program: /' "$log" >&2
    exit 1
}

mkdir -p "$artifacts"
rm -f "$artifacts"/*.png
"$mkdata" --sample --out "$work/sample" >/dev/null

# install FOLDER: the program and its data folder in FOLDER.
install() {
    mkdir -p "$1"
    cp "$program" "$1/dictionary"
    cp -r "$work/sample" "$1/data"
}

cyrillic="$work/Загрузки/Словарь Мюллера"
not_utf8="$work/$(printf 'dict-\377\376-folder')"
blank="$work/blank"
install "$cyrillic"
install "$not_utf8"
install "$blank"
rm "$blank/data/page/010.cd"
mkdir -p "$work/elsewhere/bin"
ln -s "$cyrillic/dictionary" "$work/elsewhere/bin/словарь"

start_virtual_display 1024 768 || fail "no virtual display"
export QT_QPA_PLATFORM=xcb

# page_colours NAME COMMAND: starts COMMAND from the folder of the links,
# waits for its main window, shoots the screen and prints the number of
# colours inside the page view (the view is 405 x 293 at 18, 122 of the
# window; its frame and scroll bar left out); then ends it.
page_colours() {
    local name=$1 shot
    shift
    log="$work/$name.log"
    (cd "$work/elsewhere" && exec "$@") >"$log" 2>&1 &
    program_pid=$!
    wait_for_main_window >&2 || fail "$name: no main window"
    sleep 1.5
    shot="$artifacts/$name.png"
    import -window root "$shot"
    kill -0 "$program_pid" 2>/dev/null || fail "$name: the program ended"
    convert "$shot" -crop "360x270+$((origin_x + 18 + 10))+$((origin_y + 122 + 10))" +repage -format '%k' info:
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
}

# A page of text is drawn in far more colours than this (glyph edges).
least_colours_of_text=8

colours=$(page_colours blank "$blank/dictionary")
echo "blank first page: $colours colours"
[ "$colours" -lt "$least_colours_of_text" ] || fail "the measure sees text on a blank page ($colours colours)"

for case in cyrillic not-utf8 link; do
    case $case in
        cyrillic) command=$cyrillic/dictionary ;;
        not-utf8) command=$not_utf8/dictionary ;;
        link) command=$work/elsewhere/bin/словарь ;;
    esac
    colours=$(page_colours "$case" "$command")
    echo "$case: $colours colours in the first page"
    [ "$colours" -ge "$least_colours_of_text" ] || fail "$case: the first page shows no text ($colours colours)"
done
echo "PASS: screenshots in $artifacts"
