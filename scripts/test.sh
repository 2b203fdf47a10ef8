#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then runs every test of one preset.
# Usage: scripts/test.sh [preset]   (default: "default"; "asan" for the sanitizer build;
#        "tsan" for the camera tests under ThreadSanitizer)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-default}
"$top/scripts/setup.sh" "$preset"
cd "$top"
export QT_QPA_PLATFORM=offscreen
ctest --preset "$preset"
