# Sourced, not run, by scripts/start-dictionary and the end-to-end tests: one
# program on a virtual X display. Sourcing it makes `work` (a scratch folder)
# and clears `xvfb_pid` and `program_pid` (the caller sets program_pid when it
# starts the program); at exit the program and Xvfb are stopped and the
# scratch folder is removed.
work=$(mktemp -d)
xvfb_pid= program_pid=
virtual_display_cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap virtual_display_cleanup EXIT

# start_virtual_display WIDTH HEIGHT: Xvfb on a free display number, exports
# DISPLAY. The number is drawn at random from a wide range rather than taken
# as the lowest free one, so that servers which tests run side by side start
# and stop do not take over a number just given up; a number in use makes
# Xvfb exit, and another is drawn. Xvfb writes the number to the descriptor
# given once it accepts clients. -noreset keeps the server as it is when its
# last client leaves, as it does between two starts of a test.
start_virtual_display() {
    local attempt number
    for attempt in $(seq 10); do
        number=$(( (RANDOM % 30000) + 1000 ))
        : >"$work/display"
        Xvfb ":$number" -noreset -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
        xvfb_pid=$!
        for _ in $(seq 50); do
            [ -s "$work/display" ] && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        if [ -s "$work/display" ]; then
            export DISPLAY=":$(head -n 1 "$work/display")"
            unset WAYLAND_DISPLAY
            if virtual_display_answers; then
                return 0
            fi
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=
    done
    echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    return 1
}

# virtual_display_report: what the server said and whether it still runs,
# for a failure's report.
virtual_display_report() {
    if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "Xvfb on $DISPLAY still runs; it said: $(tail -n 5 "$work/xvfb.log" 2>/dev/null)" >&2
    else
        echo "Xvfb on $DISPLAY is gone; it said: $(tail -n 5 "$work/xvfb.log" 2>/dev/null)" >&2
    fi
}

# virtual_display_answers: whether a client can connect to DISPLAY (taken
# as so where xdotool, which the tests install, is missing).
virtual_display_answers() {
    command -v xdotool >/dev/null || return 0
    xdotool getdisplaygeometry >/dev/null 2>&1
}

# wait_for_main_window: polls for up to 60 seconds for the visible window whose
# name holds "словарь" (the title line ends in it) and sets `window` to its id
# and `origin_x`/`origin_y` (and WIDTH, HEIGHT) to its geometry. Returns 1 when
# the program ends first or no window comes.
wait_for_main_window() {
    window=
    for _ in $(seq 240); do
        window=$(xdotool search --onlyvisible --name 'словарь' 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        if ! kill -0 "$program_pid" 2>/dev/null; then
            echo "the program ended at start-up" >&2
            virtual_display_report
            return 1
        fi
        sleep 0.25
    done
    [ -n "$window" ] || { echo "no main window within 60 seconds" >&2; return 1; }
    eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
    origin_x=$X origin_y=$Y
}
