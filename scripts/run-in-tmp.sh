#!/usr/bin/env bash
# Runs one test program in a fresh temporary folder of its own and removes the folder after.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/lumora-test.XXXXXX")
cd "$dir" || exit 1
"$@"
rc=$?
cd / && rm -rf "$dir"
exit $rc
