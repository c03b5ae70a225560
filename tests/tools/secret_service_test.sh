#!/usr/bin/env bash
# Runs the keychain tests against a real Secret Service: a private session bus with an
# unlocked keyring daemon in a temporary home; then, in a process of its own, against a service
# that never answers; then against a fresh keyring that was never unlocked at a login (no
# "login" collection behind its default alias).
set -eu
tests=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chmod 700 "$home"
export HOME=$home XDG_RUNTIME_DIR=$home XDG_DATA_HOME=$home/data TOLVA_REQUIRE_SECRET_SERVICE=1
dbus-run-session -- sh -c '
  printf "keyring-of-the-tests" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  "$0" --gtest_filter="SecretServiceKeychain.*" &&
  "$0" --gtest_filter="SilentSecretService.*"' "$tests"
fresh=$home/fresh
mkdir -m 700 "$fresh"
export HOME=$fresh XDG_RUNTIME_DIR=$fresh XDG_DATA_HOME=$fresh/data
exec dbus-run-session -- sh -c '
  gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1
  "$0" --gtest_filter="SecretServiceKeychain.*"' "$tests"
