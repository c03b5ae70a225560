#!/usr/bin/env bash
# Starts the application offscreen with empty data folders, checks that it prints no QML
# warnings, and that SIGTERM ends it with status 0.
set -u
app=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
"$app" >"$home/out.log" 2>&1 &
pid=$!
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the application ended by itself"; cat "$home/out.log"; exit 1
fi
kill -TERM "$pid"
wait "$pid"
status=$?
cat "$home/out.log"
if [ "$status" -ne 0 ]; then echo "exit status $status after SIGTERM"; exit 1; fi
if grep -E 'qrc:/.*(Warning|Error|error|warning)|QML .*(warning|error)|ReferenceError|TypeError|Binding loop' "$home/out.log"; then
  echo "QML warnings printed"; exit 1
fi
echo "started and stopped cleanly"
