#!/bin/bash
# A private PulseAudio daemon for the tests that listen and talk: a null sink as the
# speaker (its monitor is what was played), a pipe source as the microphone (what is
# written to DIR/mic is what is heard), the socket DIR/native in the private runtime DIR.
# Usage: private_pulse.sh DIR SECONDS
# Prints "PID <pid>" and "PULSE_SERVER unix:DIR/native" once the daemon answers; the
# caller stops it by that PID. Exits 1 when no daemon could start or none answered within
# SECONDS.
set -u
dir=$1
limit=$2
mkdir -p "$dir"
export XDG_RUNTIME_DIR=$dir HOME=$dir
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit=yes --use-pid-file=no --disable-shm=yes \
  -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
  -L "module-null-sink sink_name=preview_speaker" \
  -L "module-pipe-source source_name=preview_mic file=$dir/mic format=s16le rate=8000 channels=1" \
  >"$dir/daemon.log" 2>&1 </dev/null &
pid=$!
export PULSE_SERVER=unix:$dir/native
while ((SECONDS < limit)); do
  if pactl info >/dev/null 2>&1; then
    pactl set-default-sink preview_speaker && pactl set-default-source preview_mic || break
    echo "PID $pid"
    echo "PULSE_SERVER $PULSE_SERVER"
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null
exit 1
