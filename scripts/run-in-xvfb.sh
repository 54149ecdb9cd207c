#!/usr/bin/env bash
# Runs one command on an X display of its own. Xvfb picks the free display number itself
# (-displayfd) and tells it once it takes connections, so tests started at the same moment
# never pick the same display, as two of `xvfb-run -a` can.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/lumora-xvfb.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
display=
for _ in $(seq 200); do
    # A whole line only: the number is written with its newline once the server is ready.
    if read -r display <"$dir/display" && [ -n "$display" ]; then
        break
    fi
    display=
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
if [ -z "$display" ]; then
    echo "run-in-xvfb: Xvfb did not start" >&2
    cat "$dir/log" >&2
    exit 1
fi
DISPLAY=":$display" "$@"
