#!/usr/bin/env bash
# Runs one test process with a temporary folder of its own (TMPDIR), removed afterwards, so that
# no test sees what another one running at the same time leaves in the shared folder.
set -u
own=$(mktemp -d "${TMPDIR:-/tmp}/tolva-test.XXXXXXXX") || exit 1
chmod 700 "$own"
export TMPDIR=$own
"$@"
status=$?
rm -rf "$own"
exit $status
