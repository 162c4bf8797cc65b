#!/usr/bin/env bash
# installed_checks.sh PREFIX ARTIFACTS: checks an installed dictionary under
# PREFIX (the folder holding bin/, lib/ and share/, wherever it lies): the
# layout, the installed dictlookup and zipcat on the installed data, --help of
# every program, the launcher and metainfo, the manual pages, and the program
# itself, offscreen and (where Xvfb is installed) on a virtual display started
# the way its launcher starts it, at scale 1 and 2. Sourced by the install
# and package tests; `fail` and `work` come from the caller.
installed_checks() {
    local prefix=$1 artifacts=$2
    local bin=$prefix/bin program_dir=$prefix/lib/dictionary share=$prefix/share
    mkdir -p "$artifacts"

    # --- layout ---------------------------------------------------------------
    [ -L "$bin/dictionary" ] || fail "$bin/dictionary is not a link"
    [ "$(readlink -f "$bin/dictionary")" = "$(readlink -f "$program_dir/dictionary")" ] ||
        fail "$bin/dictionary does not reach $program_dir/dictionary"
    local tool
    for tool in dictionary zipcat dictlookup mkdata; do
        [ -x "$bin/$tool" ] || fail "$bin/$tool is missing"
    done
    [ -x "$program_dir/dictionary" ] || fail "no program in $program_dir"
    for file in cfg/text.cd cfg/cross.cd cfg/page.cd cfg/lb.bs cfg/lb_1.bs cfg/main.cfg cfg/splash.bmp \
                cfg/splash_about.bmp page/010.cd; do
        [ -s "$program_dir/data/$file" ] || fail "the data folder lacks $file"
    done
    [ -f "$share/applications/dictionary.desktop" ] || fail "no launcher"
    ls "$share"/metainfo/*.metainfo.xml >/dev/null 2>&1 || fail "no AppStream metainfo"
    [ -f "$share/icons/hicolor/scalable/apps/dictionary.svg" ] || fail "no scalable icon"
    local size
    for size in 16 22 24 32 48 64 128 256; do
        local png=$share/icons/hicolor/${size}x${size}/apps/dictionary.png
        [ -f "$png" ] || fail "no ${size}x${size} icon"
        if command -v identify >/dev/null 2>&1; then
            [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "$png is not ${size}x${size}"
        fi
    done
    local page
    for page in dictionary zipcat dictlookup mkdata; do
        ls "$share/man/man1/$page.1"* >/dev/null 2>&1 || fail "no manual page $page(1)"
    done
    echo "layout: ok"

    # --- the tools on the installed data ----------------------------------------
    local found expected
    found=$("$bin/dictlookup" prefix hous) || fail "the installed dictlookup failed: $found"
    expected=$("$bin/dictlookup" --data "$program_dir/data" prefix hous)
    [ -n "$found" ] || fail "the installed dictlookup found no headword beginning with hous"
    [ "$found" = "$expected" ] || fail "the installed dictlookup does not read the installed data by default"
    local text
    text=$("$bin/dictlookup" page 010) || fail "dictlookup page 010 failed"
    grep -q '[[:alpha:]]' <<<"$text" || fail "dictlookup page 010 printed no text"
    "$bin/zipcat" -P 73064918250462839157 "$program_dir/data/page/010.cd" 010.rtf >"$work/010.rtf" ||
        fail "zipcat did not extract 010.rtf from the installed page archive"
    [ "$(head -c 5 "$work/010.rtf")" = '{\rtf' ] || fail "the installed page 010 is not RTF"
    for tool in dictionary zipcat dictlookup mkdata; do
        "$bin/$tool" --help >/dev/null || fail "$tool --help failed"
    done
    echo "tools: ok ($(printf '%s\n' "$found" | wc -l) headwords beginning with hous)"

    # --- launcher, metainfo, manual pages --------------------------------------
    if command -v desktop-file-validate >/dev/null 2>&1; then
        desktop-file-validate "$share/applications/dictionary.desktop" || fail "desktop-file-validate"
    fi
    if command -v appstreamcli >/dev/null 2>&1; then
        appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml >"$work/appstream.log" 2>&1 ||
            fail "appstreamcli validate: $(cat "$work/appstream.log")"
    fi
    if command -v man >/dev/null 2>&1; then
        for page in dictionary zipcat dictlookup mkdata; do
            local text
            text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$share/man/man1/$page.1"* 2>"$work/man.log") ||
                fail "man $page failed"
            [ ! -s "$work/man.log" ] || fail "man $page warns: $(cat "$work/man.log")"
            grep -q "^NAME" <<<"$text" || fail "man $page has no NAME section"
        done
    fi
    echo "launcher, metainfo, manual pages: ok"

    # --- the program, offscreen: it starts on the installed data and stays up -
    local status=0
    QT_QPA_PLATFORM=offscreen timeout 5 "$bin/dictionary" >"$work/offscreen.log" 2>&1 || status=$?
    [ "$status" = 124 ] || fail "the installed program ended at once (status $status): $(cat "$work/offscreen.log")"
    echo "program offscreen: ok"

    # --- the program on a virtual display, started as its launcher starts it --
    local missing=
    for tool in Xvfb xdotool import convert; do
        command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
    done
    if [ -n "$missing" ]; then
        echo "program on a display: skipped (missing:$missing)"
        return 0
    fi
    local command
    command=$(sed -n 's/^Exec=//p' "$share/applications/dictionary.desktop" | head -n 1)
    command=${command%% %*}
    [ -n "$command" ] || fail "the launcher has no Exec line"
    start_virtual_display 1600 1200 || fail "no virtual display"
    local scale
    for scale in 1 2; do
        PATH="$bin:$PATH" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale $command >"$work/program.log" 2>&1 &
        program_pid=$!
        wait_for_main_window || fail "no main window at scale $scale"
        [ "$WIDTH" = $((640 * scale)) ] && [ "$HEIGHT" = $((480 * scale)) ] ||
            fail "at scale $scale the window is ${WIDTH}x${HEIGHT}"
        sleep 2
        local shot=$artifacts/installed-x$scale.png
        import -window root -crop "${WIDTH}x${HEIGHT}+${origin_x}+${origin_y}" +repage "$shot"
        # The page view (18, 122; 405 x 293) shows page 010: dark text on white.
        local inked
        inked=$(convert "$shot" -crop "$((405 * scale))x$((293 * scale))+$((18 * scale))+$((122 * scale))" +repage \
                    -colorspace gray -threshold 50% -negate -format '%[fx:mean]' info:)
        awk -v m="$inked" 'BEGIN { exit !(m > 0.01) }' || fail "at scale $scale the page view is empty ($inked inked)"
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
        program_pid=
        echo "program from its launcher at scale $scale: ok (page view $inked inked, $shot)"
    done
}
