#!/usr/bin/env bash
# Runs one GUI test program on a private Xvfb display, with the test font configuration:
# run_under_xvfb.sh FONTS_CONF PROGRAM [ARGS...]
# VS_XVFB_SCREEN is the screen's size and depth (1920x1080x24 unless set).
# VS_XVFB_SERVER_ARGS adds options of the server (e.g. "-extension MIT-SHM").
# The display and the program run inside the off-loopback guard (../netns/offlink_guard.sh):
# a test that sends anything off loopback outside the namespaces it made fails.
#
# Parallel test programs each start their own display. xvfb-run -a probes for a free
# display number from its start value, so each run starts from a number of its own (from
# its process id) to keep two runs from probing the same numbers at once.
set -euo pipefail
fonts=$1; shift
export QT_QPA_PLATFORM=xcb
export FONTCONFIG_FILE=$fonts
exec "$(dirname "$0")/../netns/offlink_guard.sh" xvfb-run -a -n $((100 + $$ % 20000)) -s "-screen 0 ${VS_XVFB_SCREEN:-1920x1080x24} ${VS_XVFB_SERVER_ARGS:-}" "$@"
