#!/usr/bin/env bash
# Runs the audio platform tests against a real sound server: a private PulseAudio daemon with a
# null output and a null input in a temporary home, each case in a process of its own. Skipped
# (77) without PulseAudio.
set -eu
tests=$1
command -v pulseaudio >/dev/null || { echo "pulseaudio is not installed"; exit 77; }
home=$(mktemp -d)
chmod 700 "$home"
socket=$home/native
HOME=$home XDG_CONFIG_HOME=$home XDG_RUNTIME_DIR=$home pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no -L "module-null-sink sink_name=silent" -L "module-null-source source_name=quiet" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" >"$home/server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$home"' EXIT
for _ in $(seq 100); do [ -S "$socket" ] && break; sleep 0.05; done
[ -S "$socket" ] || { cat "$home/server.log"; echo "the sound server did not start"; exit 1; }
# Each case in a process of its own, as a learner's session starts its audio: on a loaded
# machine a recording made after earlier capture sessions of the same process got no audio.
status=0
for name in $("$tests" --gtest_list_tests --gtest_filter="AudioPlatform.*" | sed -n 's/^  \([^ ]*\).*/\1/p'); do
  PULSE_SERVER=unix:$socket "$tests" --gtest_filter="AudioPlatform.$name" || status=1
done
exit $status
