# Sourced by ./run.sh (and by a test): the fixed ports of the demo site and the check that
# they are free. Nothing here builds or starts anything.

# The fixed ports a demo config binds: "port" or "control_port" keys at the given object
# depths (1 = the top object), other than 0. Deeper "port" keys (decoder nodes, the face server's devices) are data.
demo_config_ports() {
    local file=$1
    shift
    awk -v depths="$*" '
        BEGIN { n = split(depths, list, " "); for (i = 1; i <= n; i++) wanted[list[i]] = 1 }
        {
            line = $0
            while (length(line) > 0) {
                c = substr(line, 1, 1)
                if (c == "{" || c == "[") { depth++; line = substr(line, 2); continue }
                if (c == "}" || c == "]") { depth--; line = substr(line, 2); continue }
                if (match(line, /^"(port|control_port)"[ \t]*:[ \t]*[0-9]+/)) {
                    if (depth in wanted) {
                        value = substr(line, RSTART, RLENGTH)
                        sub(/^.*:[ \t]*/, "", value)
                        # Port 0 is picked free at start and needs no check.
                        if (value + 0 > 0)
                            print value
                    }
                    line = substr(line, RLENGTH + 1)
                    continue
                }
                if (c == "\"") {
                    # Skip the rest of a string so no brace inside it counts.
                    rest = substr(line, 2)
                    end = index(rest, "\"")
                    line = end > 0 ? substr(rest, end + 1) : ""
                    continue
                }
                line = substr(line, 2)
            }
        }' "$file"
}

# devsim: the control and discovery objects (depth 2) and every device (depth 3); facesim:
# its own two ports (depth 1).
demo_ports() {
    local root=${1:-.}
    demo_config_ports "$root/Sim/devsim/demo.json" 2 3
    demo_config_ports "$root/Sim/facesim/demo.json" 1
}

# Fails with one line per TCP port on 127.0.0.1 that is already taken, naming what holds it.
check_ports_free() {
    local busy=0 port holder
    for port in "$@"; do
        holder=""
        if command -v ss >/dev/null 2>&1; then
            holder=$(ss -Hltnp "sport = :$port" 2>/dev/null | head -n 1)
            if [ -n "$holder" ]; then
                holder=$(printf '%s\n' "$holder" | grep -o 'users:(([^)]*))' || true)
                [ -n "$holder" ] || holder="a process this user cannot see"
            fi
        elif (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            holder="a process that accepts connections"
        fi
        if [ -n "$holder" ]; then
            echo "port $port on 127.0.0.1 is in use by $holder" >&2
            busy=1
        fi
    done
    return $busy
}
