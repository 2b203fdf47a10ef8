#!/bin/sh
# The program started where no display can be reached says so in one line and ends with 1.
# $1: the program.
program="$1"
home=$(mktemp -d) || exit 2
trap 'rm -rf "$home"' EXIT
failed=0
check() {
    what="$1"
    shift
    out=$(cd "$home" && env "$@" HOME="$home" "$program" 2>&1)
    rc=$?
    lines=$(printf '%s\n' "$out" | wc -l)
    if [ "$rc" -ne 1 ] || [ "$lines" -ne 1 ] || ! printf '%s' "$out" | grep -q 'Нет дисплея'; then
        echo "$what: exit $rc, $lines lines:"
        printf '%s\n' "$out"
        failed=1
    fi
}
check "no display at all" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
check "a display nobody serves" -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4711
check "the X platform named, no display" -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb
exit $failed
