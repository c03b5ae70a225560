#!/usr/bin/env bash
# Runs one test process with a temporary folder of its own (TMPDIR), removed afterwards, so that
# no test sees what another one running at the same time leaves in the shared folder.
# A speech service that the test's speech engine starts (it detaches and outlives the test) gets
# a socket in that folder, so that no other test shares it, and every process that the test
# started and left running is ended once it is over, however the suite is run.
set -u
own=$(mktemp -d "${TMPDIR:-/tmp}/tolva-test.XXXXXXXX") || exit 1
chmod 700 "$own"
export TMPDIR=$own
export SPEECHD_ADDRESS=unix_socket:$own/speechd.sock
# Only the test and what it starts carry this mark; this script's own commands do not.
mark=$(basename "$own")
TOLVA_TEST_PROCESS=$mark "$@"
status=$?
for environ in $(grep -lzxF "TOLVA_TEST_PROCESS=$mark" /proc/[0-9]*/environ 2>/dev/null); do
  pid=${environ#/proc/}
  kill "${pid%/environ}" 2>/dev/null
done
rm -rf "$own"
exit $status
