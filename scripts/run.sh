#!/usr/bin/env bash
# Fresh Debian 12: installs what is missing (asking sudo for that step only when not root),
# builds what it starts (the program, its libraries and its Resources folder; the tests
# and benchmarks are left to scripts/test.sh), and starts the program on $DISPLAY.
# Without a display it starts on a virtual one (xvfb-run) and says so: the window then
# runs but nobody sees it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build -- vexseachtool
program=./build/vexseachtool/vexseachtool
if [[ -n "${DISPLAY:-}" ]]; then
  exec "$program" "$@"
fi
echo "run.sh: no DISPLAY; starting the program on a virtual screen (xvfb-run, 1920x1080)" >&2
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$program" "$@"
