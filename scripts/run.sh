#!/usr/bin/env bash
# Fresh Debian 12: installs what is missing (asking sudo for that step only when not root),
# builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
exec ./build/vexseachtool/vexseachtool "$@"
