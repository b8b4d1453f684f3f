#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, run and test.
# This is the one place the package list lives; add to it, never install by hand.
# Only the installation itself needs root: run as root it calls apt-get directly (containers
# and CI often have no sudo at all); run as a user it asks sudo for that one step.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev lld
  # libraries the program links
  libuv1-dev libavcodec-dev libavutil-dev gsoap libgsoap-dev
  libcjson-dev libmxml-dev libqrencode-dev
  qtbase5-dev qtmultimedia5-dev qttools5-dev-tools libqt5multimedia5-plugins
  # video drawing into X11 windows (private connection, shared memory, screen saver state)
  libxcb1-dev libxcb-shm0-dev libxcb-screensaver0-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # real peers the tests talk to
  ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav
  gir1.2-gstreamer-1.0 gir1.2-gst-plugins-base-1.0 gir1.2-gst-rtsp-server-1.0
  python3-gi tshark zbar-tools xvfb xauth iproute2 onvif-tools
  # a private sound server for the preview's listening and talk-back tests
  pulseaudio pulseaudio-utils
  # a WS-Discovery responder that is not a camera; node runs the npm ONVIF client
  wsdd nodejs
  # the program's windows under Xvfb: fonts for its Latin and Chinese texts, X window tools
  fonts-noto-cjk fonts-dejavu-core x11-utils
  # keys typed into the running program by its process tests
  xdotool
  # a window manager for the tests that maximise and restore the main window
  openbox
)

# Runs one command with root rights.
as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "install-deps: installing packages needs root; run this as root or install sudo" >&2
    exit 1
  fi
}
# Debian ships npm apart from nodejs; some node builds carry it inside theirs.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  # sudo drops the environment, so the frontend travels on the command line.
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The independent ONVIF client that the tests hold the fake ONVIF device against: npm's
# package "onvif", pinned, installed with npm's global packages.
onvif_peer=0.8.3
installed=$(node -p "require('$(npm root -g)/onvif/package.json').version" 2>/dev/null || true)
if [[ "$installed" != "$onvif_peer" ]]; then
  as_root npm install -g --no-audit --no-fund --loglevel=error "onvif@$onvif_peer"
fi
