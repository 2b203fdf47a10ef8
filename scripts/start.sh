#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then starts Pelorin on this desktop.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" default
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display: run this from a desktop session (DISPLAY or WAYLAND_DISPLAY must be set)." >&2
  exit 1
fi
exec "$top/build/bin/pelorin" "$@"
