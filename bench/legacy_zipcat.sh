#!/usr/bin/env bash
# Whole-process comparison, in one hyperfine run: zipcat against Info-ZIP
# `unzip -p` on the largest shrunk and imploded fixture entries (reduced
# entries have no peer: unzip refuses them). Targets: zipcat at most as long
# as unzip for the shrunk entry, at most 1.5 times as long for the imploded one.
# A stored entry of 469 bytes shows what start-up alone costs each program.
#
#   bench/legacy_zipcat.sh [BUILD_DIR]    (default: build; run from the repository root)
set -euo pipefail
build=${1:-build}
zipcat="$build/tools/zipcat"
fixtures=../shared/fixtures/zip-legacy
for need in hyperfine unzip "$zipcat"; do
    command -v "$need" >/dev/null || { echo "legacy_zipcat: $need is missing" >&2; exit 2; }
done
[ -d "$fixtures" ] || { echo "legacy_zipcat: $fixtures is absent" >&2; exit 2; }

hyperfine --shell=none --warmup 20 --min-runs 200 \
    -n "zipcat shrunk" "$zipcat $fixtures/HWSHRINK.ZIP TESTDAT3.TXT" \
    -n "unzip -p shrunk" "unzip -p $fixtures/HWSHRINK.ZIP TESTDAT3.TXT" \
    -n "zipcat imploded" "$zipcat $fixtures/HWIMPODE.ZIP TESTDAT3.TXT" \
    -n "unzip -p imploded" "unzip -p $fixtures/HWIMPODE.ZIP TESTDAT3.TXT" \
    -n "zipcat stored" "$zipcat $fixtures/HWREDUCE.ZIP TESTDAT2.TXT" \
    -n "unzip -p stored" "unzip -p $fixtures/HWREDUCE.ZIP TESTDAT2.TXT" \
    --output=null
