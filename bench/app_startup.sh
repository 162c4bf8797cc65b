#!/usr/bin/env bash
# bench/app_startup.sh BUILD_DIR [RUNS [BASELINE_PROGRAM]]: start-up from exec
# to the main window shown (mapped on the screen), side by side in one run on
# one virtual display:
#   - ours: BUILD_DIR/app/dictionary on its data folder (scripts/build-data
#     BUILD_DIR makes it from the Mueller dictionary of mueller7-dict);
#   - where given, BASELINE_PROGRAM: another build of the dictionary (say, of
#     an earlier commit) with a data folder beside it, for a before and after;
#   - the floor: BUILD_DIR/bench/bare_window, a bare Qt window of 640x480;
#   - GoldenDict (package goldendict) on the same mueller7 dictd files, with
#     its indexes built by a first, uncounted run in a scratch home folder.
# Each run is timed from just before exec until xdotool sees the window;
# the runs alternate between the programs. Prints the median and the
# mean of each, in milliseconds, and their ratio.
set -euo pipefail
build=${1:?usage: bench/app_startup.sh BUILD_DIR [RUNS [BASELINE_PROGRAM]]}
runs=${2:-10}
baseline=${3:-}
program=$build/app/dictionary
if [ -n "$baseline" ]; then
    [ -x "$baseline" ] || { echo "app_startup: $baseline is missing" >&2; exit 1; }
    [ -d "$(dirname "$(readlink -f "$baseline")")/data" ] || { echo "app_startup: no data folder beside $baseline" >&2; exit 1; }
fi
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "app_startup: $tool is missing" >&2; exit 1; }
done
[ -x "$program" ] || { echo "app_startup: $program is missing" >&2; exit 1; }
bare=$build/bench/bare_window
[ -x "$bare" ] || { echo "app_startup: $bare is missing" >&2; exit 1; }
[ -d "$build/app/data" ] || { echo "app_startup: run scripts/build-data $build first" >&2; exit 1; }
have_goldendict=no
command -v goldendict >/dev/null && have_goldendict=yes

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# time_start NAME_PATTERN COMMAND...: milliseconds from exec to a visible
# window whose name matches; the program is then ended.
time_start() {
    local pattern=$1
    shift
    local start pid elapsed=
    start=$(now_ms)
    "$@" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 6000); do
        if xdotool search --onlyvisible --name "$pattern" >/dev/null 2>&1; then
            elapsed=$(( $(now_ms) - start ))
            break
        fi
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    sleep 0.3
    echo "${elapsed:-nan}"
}

goldendict_home=$work/goldendict-home
mkdir -p "$goldendict_home"
if [ "$have_goldendict" = yes ]; then
    # The first start finds /usr/share/dictd and builds its indexes (the
    # full-text one after the window shows): not counted.
    HOME=$goldendict_home goldendict >/dev/null 2>&1 &
    warm_pid=$!
    sleep 20
    kill "$warm_pid" 2>/dev/null || true
    wait "$warm_pid" 2>/dev/null || true
fi

ours=() floor=() theirs=() before=()
for _ in $(seq "$runs"); do
    ours+=("$(time_start 'словарь' "$program")")
    if [ -n "$baseline" ]; then
        before+=("$(time_start 'словарь' "$baseline")")
    fi
    floor+=("$(time_start '^bare window$' "$bare")")
    if [ "$have_goldendict" = yes ]; then
        theirs+=("$(time_start '^GoldenDict' env HOME="$goldendict_home" goldendict)")
    fi
done

summary() {  # summary NAME VALUES...
    local name=$1
    shift
    printf '%s\n' "$@" | sort -n | awk -v name="$name" '
        { v[NR] = $1; sum += $1 }
        END { median = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
              printf "%-28s median %6.0f ms   mean %6.0f ms   (%d runs)\n", name, median, sum / NR, NR }'
}
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print (NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2}'; }
echo "start-up, exec to main window shown, on $DISPLAY:"
summary "dictionary (ours)" "${ours[@]}"
if [ -n "$baseline" ]; then
    summary "baseline $(basename "$(dirname "$(dirname "$baseline")")")" "${before[@]}"
fi
summary "bare Qt window 640x480" "${floor[@]}"
awk -v a="$(median "${ours[@]}")" -v b="$(median "${floor[@]}")" \
    'BEGIN { printf "ours - bare window: %+.0f ms (medians)\n", a - b }'
if [ -n "$baseline" ]; then
    awk -v a="$(median "${before[@]}")" -v b="$(median "${floor[@]}")" \
        'BEGIN { printf "baseline - bare window: %+.0f ms (medians)\n", a - b }'
fi
if [ "$have_goldendict" = yes ]; then
    summary "GoldenDict $(dpkg-query -W -f='${Version}' goldendict 2>/dev/null)" "${theirs[@]}"
    ours_median=$(median "${ours[@]}")
    theirs_median=$(median "${theirs[@]}")
    awk -v a="$ours_median" -v b="$theirs_median" 'BEGIN { printf "ratio ours / GoldenDict: %.2f\n", a / b }'
else
    echo "GoldenDict is not installed (apt-get install goldendict) for the side-by-side run"
fi
