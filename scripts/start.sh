#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), starts the database web-service emulator with
# demo data on 127.0.0.1:4000 (or uses one that already answers there), and starts
# Pelorin on this desktop. An emulator started here is stopped when Pelorin ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" default
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display: run this from a desktop session (DISPLAY or WAYLAND_DISPLAY must be set)." >&2
  exit 1
fi

host=127.0.0.1
port=4000
answers() { (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; }

emulator=""
if ! answers; then
  data="$top/build/emulator"
  mkdir -p "$data"
  args=(--listen "$host:$port" --db "$data/demo.db")
  [[ -f "$data/demo.db" ]] || args+=(--demo)
  "$top/build/bin/orawsv-emulator" "${args[@]}" 2>>"$data/emulator.log" &
  emulator=$!
  trap 'kill "$emulator" 2>/dev/null; wait "$emulator" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    answers && break
    kill -0 "$emulator" 2>/dev/null || { echo "The emulator did not start; see $data/emulator.log" >&2; exit 1; }
    sleep 0.1
  done
  answers || { echo "The emulator does not answer on $host:$port" >&2; exit 1; }
fi

# The demo's cameras and scanner: the simulated web camera, the camera library's simulated
# camera and SANE's own test scanner.
export PELORIN_CAPTURE_DRIVER="${PELORIN_CAPTURE_DRIVER:-simulated}"
export PELORIN_CAMERA_SDK="${PELORIN_CAMERA_SDK:-simulated}"
if [[ -z "${SANE_CONFIG_DIR:-}" ]]; then
  mkdir -p "$top/build/sane-demo"
  echo test > "$top/build/sane-demo/dll.conf"
  # A page with something on it (the test scanner's own is black), on a 10 cm bed, so that
  # a first scan of the whole bed at 300 dpi stays within the picture size limit.
  printf '%s\n' 'test-picture "Grid"' 'geometry_max 100.0' > "$top/build/sane-demo/test.conf"
  export SANE_CONFIG_DIR="$top/build/sane-demo"
fi

"$top/build/bin/pelorin" "$@"
