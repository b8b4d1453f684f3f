#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, run and test.
# This is the one place the package list lives; add to it, never install by hand.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git clang libclang-rt-14-dev
  # libraries the program links
  libuv1-dev libavcodec-dev libavutil-dev gsoap libgsoap-dev
  libcjson-dev libmxml-dev libqrencode-dev
  qtbase5-dev qtmultimedia5-dev qttools5-dev-tools libqt5multimedia5-plugins
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # real peers the tests talk to
  ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav
  gir1.2-gstreamer-1.0 gir1.2-gst-plugins-base-1.0 gir1.2-gst-rtsp-server-1.0
  python3-gi tshark zbar-tools xvfb xauth iproute2 onvif-tools
  # the program's windows under Xvfb: fonts for its Latin and Chinese texts, X window tools
  fonts-noto-cjk fonts-dejavu-core x11-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
