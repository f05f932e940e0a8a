#!/usr/bin/env bash
# Installs a built tree (build/, or $BUILD_DIR) with `cmake --install` into a temporary prefix and
# starts the installed program once, offscreen, with a fresh program folder. The program must read
# its resources from <prefix>/share/corvane: a marker put into the installed LocalizationGlobal.txt
# has to come back in the LocalizationGlobal.xml that the first start writes into the program
# folder; the copy compiled into the program has no marker, so a program that fell back to it fails.
# The installed program must also decode a picture through its installed decoding helper
# (<prefix>/bin/corvane-decoder): it is asked to decode a PNG as it decodes a cache file, once with
# the helper in place and once with it taken away (then there must be no picture).
# Non-zero exit, with the program's output, when anything is missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
wait_seconds=${INSTALL_CHECK_WAIT:-60}

tmp=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
    echo "Install check FAILED: $*" >&2
    if [ -s "$tmp/output" ]; then
        echo "--- the installed program's output ---" >&2
        cat "$tmp/output" >&2
    fi
    exit 1
}

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; fail "cmake --install"; }
program=$prefix/bin/corvane
data=$prefix/share/corvane
[ -x "$program" ] || fail "no program at $program"
[ -f "$data/LocalizationGlobal.txt" ] || fail "no resources installed in $data"

marker="<!-- installed copy $$-$RANDOM -->"
sed -i "1a $marker" "$data/LocalizationGlobal.txt"
grep -qF "$marker" "$data/LocalizationGlobal.txt" || fail "could not mark $data/LocalizationGlobal.txt"

# A fresh user: nothing of the caller's home, settings or program folder is read or changed.
mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"
(
    cd "$tmp"
    exec env HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" \
        XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime" \
        QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 "$program"
) >"$tmp/output" 2>&1 &
pid=$!

# The first start writes the language files from the resources before it shows the agreement.
written=$tmp/data/Corvane/LocalizationGlobal.xml
for _ in $(seq $((wait_seconds * 5))); do
    [ -f "$written" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the installed program ended at start"
    sleep 0.2
done
[ -f "$written" ] || fail "no $written after ${wait_seconds}s"
cmp -s "$data/LocalizationGlobal.txt" "$written" ||
    fail "the program did not read its resources from $data (the written language file lacks the marker)"
# Still running, i.e. it went on to its first window instead of failing after the files.
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the installed program ended after writing its files"

# A picture (a PNG of 2 x 2), decoded by the installed program through its installed helper, and by
# nothing else.
helper=$prefix/bin/corvane-decoder
[ -x "$helper" ] || fail "no decoding helper at $helper"
printf '\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\xda\x63\x50\x68\x38\x00\x44\x0c\x10\x0a\x00\x24\x0e\x05\x81\x94\x06\xe8\xfb\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82' >"$tmp/picture.png"
decoded=$(cd "$tmp" && env HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" QT_QPA_PLATFORM=offscreen \
    "$program" --check-picture "$tmp/picture.png" 2>&1) || fail "the installed program decoded no picture: $decoded"
[ "$decoded" = "picture 90 x 90" ] || fail "the installed program's picture came out as: $decoded"
mv "$helper" "$helper.away"
if undecoded=$(cd "$tmp" && env HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" QT_QPA_PLATFORM=offscreen \
    "$program" --check-picture "$tmp/picture.png" 2>&1); then
    fail "the installed program decoded a picture without its helper: $undecoded"
fi
mv "$helper.away" "$helper"
echo "Install check passed: the installed program read its resources from share/corvane and decoded a picture through bin/corvane-decoder"
