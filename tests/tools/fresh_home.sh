# Sourced by the scripts that start the application: a home of its own (private, removed at the
# end) with empty data, configuration and cache folders, Qt's offscreen platform, and no session
# bus, so that the reminder agent the application starts at its end finds none and ends at once.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chmod 700 "$home"
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
export DBUS_SESSION_BUS_ADDRESS=unix:path=$home/no-session-bus
db=$home/data/quendrel/quendrel_en.db

# wait_for_boot PID LOG SECONDS: until the application logged its state container, ended, or
# SECONDS passed.
wait_for_boot() {
  local pid=$1 log=$2 tenths=$(($3 * 10))
  for _ in $(seq 1 "$tenths"); do
    grep -q 'boot: container' "$log" && return 0
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
}
