# Shared by the program tests that run the client against the local server (sourced, after the
# script has set `server_bin`): a work folder removed at exit with the server, `fail` printing
# both outputs, `start_devserver ARGS...` (sets `server` and `https`, the start-up contract's
# HTTPS address) and `stop_client` (ends the client, checks its exit code and its clean quit).
work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

fail() {
  echo "$1"
  echo "== client"; cat "$work/client.txt"
  echo "== server"; cat "$work/server.txt"
  exit 1
}

start_devserver() {
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  "$server_bin" --port "$port" --https-port 0 "$@" >"$work/server.txt" 2>&1 &
  server=$!
  for _ in $(seq 1 2000); do
    grep -q "listening" "$work/server.txt" && grep -q "HTTPS on" "$work/server.txt" && break
    sleep 0.005
  done
  https=$(sed -n 's/.*HTTPS on \(https:[^ ]*\).*/\1/p' "$work/server.txt" | head -n1)
}

stop_client() {
  kill -s TERM "$1" 2>/dev/null
  wait "$1"
  local code=$?
  [ "$code" -eq 0 ] || fail "exit code $code"
  grep -q "quit cleanly" "$work/client.txt" || fail "no clean quit"
}
