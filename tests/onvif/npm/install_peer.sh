#!/usr/bin/env bash
# Installs the npm package "onvif" from the npm registry into the given folder of the
# build tree (once; later runs find it there). Usage: install_peer.sh <folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dest="$1"
mkdir -p "$dest"
cp "$here/package.json" "$dest/package.json"
if [ ! -f "$dest/node_modules/onvif/package.json" ]; then
  npm install --prefix "$dest" --no-audit --no-fund --loglevel=error >&2
fi
test -f "$dest/node_modules/onvif/package.json"
