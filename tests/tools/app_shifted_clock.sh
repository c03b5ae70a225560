#!/usr/bin/env bash
# The application a day later by its clock (the wall clock and the monotonic clock shifted
# together, as a clock set by hand or a faked one): over a course with progress it still mounts
# its first screen, and it ends on SIGTERM. Every wait of the application must be bounded by
# something that such a clock cannot move. Skips (77) without libfaketime.
#   app_shifted_clock.sh <quendrel> <progress seeding script>
set -u
app=$1
seed=$2
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
[ -n "$faketime_lib" ] || { echo "libfaketime is not installed"; exit 77; }
. "$(dirname "$0")/fresh_home.sh"

# Bounds that only catch a hang: a sound run takes a few seconds.
limit=60

# The first start makes the course database; then two weeks of progress, some of it due.
timeout "$limit" "$app" --screenshot "$home/first.png" >"$home/first.log" 2>&1 || { cat "$home/first.log"; echo "the first start failed"; exit 1; }
python3 "$seed" "$db" || exit 1

# Only the application sees the shifted clock; the time limits around it keep the real one.
shifted=(env LD_PRELOAD="$faketime_lib" FAKETIME=+1d FAKETIME_DONT_FAKE_MONOTONIC=0)

if ! timeout "$limit" "${shifted[@]}" "$app" --screenshot "$home/shifted.png" >"$home/shifted.log" 2>&1; then
  cat "$home/shifted.log"; echo "a day later, the application did not mount its first screen"; exit 1
fi
[ -s "$home/shifted.png" ] || { echo "no picture of the first screen a day later"; exit 1; }

"${shifted[@]}" "$app" >"$home/term.log" 2>&1 &
pid=$!
wait_for_boot "$pid" "$home/term.log" 30
sleep 1
kill -TERM "$pid" 2>/dev/null
for _ in $(seq 1 $((limit * 10))); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"
  cat "$home/term.log"; echo "a day later, SIGTERM did not end the application"; exit 1
fi
wait "$pid"
echo "a day later: first screen mounted, ended on SIGTERM with status $?"
