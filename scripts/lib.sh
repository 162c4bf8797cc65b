# Shared by ./run and ./test: package installation and the CMake builds.
# Sourced, not run.

# Debian packages, by purpose.
DICT_BUILD_PACKAGES="g++ cmake ninja-build qt6-base-dev qt6-speech-dev qt6-declarative-dev libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libarchive-dev libdeflate-dev python3 fonts-dejavu-core fonts-liberation librsvg2-bin"
# qt6-speech-flite-plugin: an offline English voice for the pronunciation.
DICT_RUN_PACKAGES="mueller7-dict hunspell-ru wordnet-base xvfb xauth imagemagick qt6-speech-flite-plugin"
# scripts/build-package: the Debian tools, the Mueller source of the data and
# what renders the icons; the tests of the installed files use them too.
DICT_PACKAGE_PACKAGES="dpkg-dev debhelper fakeroot lintian desktop-file-utils appstream librsvg2-bin man-db mueller7-dict hunspell-ru wordnet-base"
DICT_TEST_PACKAGES="strace zip unzip p7zip-full libarchive-tools arj jlha-utils gcab ncompress sharutils gcc-mingw-w64-x86-64 binutils-mingw-w64-x86-64 xvfb xauth xdotool imagemagick zopfli clang libclang-rt-14-dev mueller7-dict hunspell-ru wordnet-base qt6-speech-flite-plugin xclip"
DICT_BENCH_PACKAGES="hyperfine libdeflate-tools zip unzip p7zip-full libarchive-tools mueller7-dict goldendict"

# Installs the named packages that are missing. As root it runs apt-get;
# otherwise it prints the one line to run and fails.
dict_ensure_packages() {
    local missing=() package status
    for package in "$@"; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        case "$status" in
            *" installed") ;;
            *) missing+=("$package") ;;
        esac
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

dict_jobs() { nproc 2>/dev/null || echo 2; }

# dict_build DIR [cmake options...]: configures (once) and builds one tree.
dict_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$(dict_jobs)"
}

# dict_mueller_dict: prints the path of mueller7.dict.dz, named by
# DICT_MUELLER7_DICT or found among the files of the installed mueller7-dict;
# prints nothing when neither has it.
dict_mueller_dict() {
    if [ -n "${DICT_MUELLER7_DICT:-}" ]; then
        printf '%s\n' "$DICT_MUELLER7_DICT"
        return
    fi
    dpkg -L mueller7-dict 2>/dev/null | grep '/mueller7\.dict\.dz$' | head -n 1 || true
}
