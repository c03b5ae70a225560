#!/usr/bin/env bash
# The checks of the renders (tests/tools/render/render_checks.*) over every location of the
# application, as scripts/make-screenshots --all --check renders them, with the render tool given
# as the first argument; the other arguments go to the script (--theme dark, --large-text).
set -u
render=$1
shift
here=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d "${TMPDIR:-/tmp}/renders.XXXXXX")
TOLVA_RENDER=$render "$here/scripts/make-screenshots" --all --check "$@" "$(dirname "$render")/.." "$out" 2>/dev/null
status=$?
[ $status -ne 0 ] && echo "the renders are in $out"
exit $status
