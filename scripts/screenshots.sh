#!/usr/bin/env bash
# Saves screenshots of the program's windows, shown on a virtual X display, into shots/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" default
mkdir -p "$top/shots"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$top/build/tests/pelorin-shots" "$top/shots"
