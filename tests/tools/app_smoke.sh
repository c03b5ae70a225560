#!/usr/bin/env bash
# Starts the application offscreen with empty data folders: it must create the default course
# database filled with the shipped course, log the boot's lines, print no QML warnings and end
# with status 0 on SIGTERM. A second start reuses the database and the device settings. The web
# engine is not loaded at start-up (only when a web page opens).
set -u
app=$1
. "$(dirname "$0")/fresh_home.sh"

run_once() {
  local log=$1
  "$app" >"$log" 2>&1 &
  local pid=$!
  wait_for_boot "$pid" "$log" 10
  sleep 0.5
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the application ended by itself"; cat "$log"; return 1
  fi
  local engine_loaded=0
  grep -q 'libQt6WebEngine' "/proc/$pid/maps" && engine_loaded=1
  kill -TERM "$pid"
  wait "$pid"
  local status=$?
  cat "$log"
  if [ "$status" -ne 0 ]; then echo "exit status $status after SIGTERM"; return 1; fi
  if [ "$engine_loaded" -ne 0 ]; then echo "the web engine was loaded at start-up"; return 1; fi
  if grep -E 'qrc:/.*(Warning|Error|error|warning)|QML .*(warning|error)|ReferenceError|TypeError|Binding loop' "$log"; then
    echo "QML warnings printed"; return 1
  fi
  local expected
  for expected in 'boot: début' 'boot: store global lu (langue apprise = en)' 'boot: contenu prêt' 'boot: container state créé'; do
    grep -qF "$expected" "$log" || { echo "missing boot line: $expected"; return 1; }
  done
}

run_once "$home/first.log" || exit 1
[ -f "$db" ] || { echo "no course database at $db"; exit 1; }
size=$(stat -c %s "$db")
[ "$size" -gt 100000 ] || { echo "the course database holds no content ($size bytes)"; exit 1; }
inode=$(stat -c %i "$db")

run_once "$home/second.log" || exit 1
[ "$(stat -c %i "$db")" = "$inode" ] || { echo "the second start replaced the database"; exit 1; }
if grep -q "installation précédente effacée" "$home/second.log"; then
  echo "the second start took the device settings for those of a deleted installation"; exit 1
fi
echo "started and stopped cleanly, twice"
