#!/usr/bin/env bash
# Starts the demo site and Lumora: devsim and facesim on 127.0.0.1 with their demo configs, and
# the workstation in run/ (prepared by demoseed on first use), under a fresh Xvfb display when
# DISPLAY is unset. The simulators stop once no Lumora runs any more, or on Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD
source scripts/demo-ports.sh

if ! check_ports_free $(demo_ports "$root"); then
    echo "run.sh: the demo site needs these ports; stop what holds them and try again" >&2
    exit 1
fi

./scripts/install-deps.sh
build_dir=${LUMORA_BUILD_DIR:-build}
jobs=${LUMORA_JOBS:-$(nproc)}
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$root"
    export CCACHE_NOHASHDIR=1
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$jobs" --target Lumora demoseed
bin=$(cd "$build_dir/bin" && pwd)

mkdir -p run
pids=()
xvfb_pid=""
auth_file=""
cleanup() {
    trap - EXIT INT TERM
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    [ -z "$auth_file" ] || rm -f "$auth_file"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Starts a simulator and waits for the line that names the port it reports.
start_simulator() {
    local name=$1 pattern=$2 log=run/$1.log
    shift 2
    "$bin/$name" "$@" >"$log" 2>&1 &
    pids+=($!)
    local i
    for i in $(seq 1 300); do
        if grep -q "$pattern" "$log"; then
            return 0
        fi
        kill -0 "${pids[-1]}" 2>/dev/null || break
        sleep 0.2
    done
    echo "run.sh: $name did not start; see $log" >&2
    cat "$log" >&2
    exit 1
}

start_simulator devsim "^devsim discovery " --config "$root/Sim/devsim/demo.json"
start_simulator facesim "^facesim http " --config "$root/Sim/facesim/demo.json"
discovery=$(sed -n 's/^devsim discovery \(.*\)$/\1/p' run/devsim.log | head -n 1)
wsdiscovery=$(sed -n 's/^devsim wsdiscovery \(.*\)$/\1/p' run/devsim.log | head -n 1)
echo "Demo site: devsim (discovery $discovery) and facesim serving on 127.0.0.1"

if [ ! -e run/db_device.db ]; then
    (cd run && "$bin/demoseed" --devsim "$root/Sim/devsim/demo.json" \
        --facesim "$root/Sim/facesim/demo.json")
fi

if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 140); do
        [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
    done
    auth_file=$(mktemp "${TMPDIR:-/tmp}/lumora-xauth.XXXXXX")
    xauth -q -f "$auth_file" add "$display" . "$(mcookie)"
    Xvfb "$display" -auth "$auth_file" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for i in $(seq 1 100); do
        [ -e "/tmp/.X11-unix/X${display#:}" ] && break
        sleep 0.1
    done
    export DISPLAY=$display XAUTHORITY=$auth_file
    echo "Lumora runs on the virtual display $DISPLAY"
fi

# True while this build's Lumora or its relauncher runs (a logout restarts Lumora through
# rlaunch, and the demo site keeps serving the new instance).
lumora_running() {
    local exe
    for exe in /proc/[0-9]*/exe; do
        case "$(readlink "$exe" 2>/dev/null)" in
        "$bin/Lumora" | "$bin/rlaunch") return 0 ;;
        esac
    done
    return 1
}

# The ONVIF LAN search asks devsim's WS-Discovery port directly instead of the LAN.
(cd run && DEVSIM_DISCOVERY=$discovery OMNIDEVICESDK_DISCOVERY=$wsdiscovery \
    QT_QPA_PLATFORM=xcb exec "$bin/Lumora") &
lumora_pid=$!
wait "$lumora_pid" || true
while lumora_running; do
    sleep 1
done
echo "Lumora has ended; stopping the demo site"
