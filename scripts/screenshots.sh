#!/usr/bin/env bash
# Saves screenshots of the program's windows, shown on a virtual X display, into shots/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" default
mkdir -p "$top/shots"
# A settings folder of its own, with one form description to offer.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
# The per-user folder is named after the program that runs.
mkdir -p "$config/pelorin-shots"
printf '<?xml version="1.0" encoding="utf-8"?>\n<form Name="Анкета студента" About="Демонстрационное издание"/>\n' > "$config/pelorin-shots/demo.xml"
XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$top/build/tests/pelorin-shots" "$top/shots"
XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$top/build/tests/pelorin-crop-shot" "$top/shots"
# The web camera over the simulated camera, the scanner over SANE's own test scanner.
sane=$(mktemp -d)
trap 'rm -rf "$config" "$sane"' EXIT
echo test > "$sane/dll.conf"
SANE_CONFIG_DIR="$sane" XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$top/build/tests/pelorin-capture-shot" "$top/shots"
