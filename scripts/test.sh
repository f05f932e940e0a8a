#!/usr/bin/env bash
# Installs what is missing, builds and runs every test offscreen; then builds the suite again with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/, or $ASAN_BUILD_DIR) and runs it a
# second time there. Between the two, scripts/check-install.sh installs the program into a temporary
# prefix and starts it once, to see that it finds its installed resources. Non-zero exit when
# anything fails. --no-sanitize skips the second pass.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sanitize=1
for arg in "$@"; do
    case "$arg" in
        --no-sanitize) sanitize=0 ;;
        *) echo "usage: $0 [--no-sanitize]" >&2; exit 2 ;;
    esac
done
"$root/scripts/setup.sh"
"$root/scripts/build.sh" RelWithDebInfo
build=${BUILD_DIR:-$root/build}
export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 QT_MEDIA_BACKEND=ffmpeg
(cd "$build" && ctest --output-on-failure -j "$(nproc)")
BUILD_DIR="$build" "$root/scripts/check-install.sh"

[ "$sanitize" = 1 ] || exit 0
echo "Sanitizer pass: AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer"
asan_build=${ASAN_BUILD_DIR:-$root/build-asan}
BUILD_DIR="$asan_build" "$root/scripts/build.sh" RelWithDebInfo -DCORVANE_SANITIZE=ON -DCORVANE_BUILD_BENCH=OFF
supp="$root/tests/support/sanitizer"
# Every finding fails its test. Qt WebEngine's own sized-delete mismatch and the objects it allocates
# and keeps until exit are let through where that library itself is the caller
# (tests/support/sanitizer/WebEngineAllocations.cpp); the other leaks that libraries keep until exit
# are listed in lsan.supp. Full unwinding lets those entries see the whole stack. The
# sanitizer_leak_probe test checks that a leak of ours in a page-load slot is still reported.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
(cd "$asan_build" && ctest --output-on-failure -j "$(nproc)")
