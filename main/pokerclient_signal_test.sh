#!/usr/bin/env bash
# The program quits cleanly on SIGTERM and SIGINT: exit code 0, quit callbacks, settings saved.
set -u
bin="$1"
for sig in TERM INT; do
  data=$(mktemp -d)
  out="$data/out.txt"
  "$bin" --data "$data/d" --app "$data" --seconds 60 --fps 60 >"$out" 2>&1 &
  pid=$!
  # Wait (generously) until the first frame ran, then send the signal.
  for _ in $(seq 1 100); do grep -q "pokerclient: platform" "$out" && break; sleep 0.05; done
  sleep 0.2
  kill -s "$sig" "$pid"
  wait "$pid"
  code=$?
  if [ "$code" -ne 0 ] || ! grep -q "pokerclient: quitting" "$out" ||
     ! grep -q "quit cleanly after .* frames; settings saved" "$out" ||
     [ ! -f "$data/d/settings.sqlite" ]; then
    echo "SIG$sig: exit code $code"; cat "$out"; rm -rf "$data"; exit 1
  fi
  rm -rf "$data"
done
echo "signals: ok"
