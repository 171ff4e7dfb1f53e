#!/usr/bin/env bash
# The program in front of signals and closed pipes.
#
#   pokerclient_signal_test.sh BIN signals          SIGTERM, SIGINT and SIGHUP quit cleanly: exit
#                                                   code 0, quit callbacks, settings saved
#   pokerclient_signal_test.sh BIN closed-pipe      a reader that closes early costs lines only:
#                                                   exit code 0 for the log and for the usage
#   pokerclient_signal_test.sh BIN startup CONTENT  SIGTERM at any moment of the start-up (over
#                                                   the packed content CONTENT, so that step 0
#                                                   spans frames) quits cleanly and releases what
#                                                   was started: no "Destory but not call Release"
set -u
bin="$1"
mode="${2:-signals}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$1"
  [ -n "${2:-}" ] && cat "$2"
  exit 1
}

# Waits (generously) until the program has logged `text` to `file`.
wait_for() {
  for _ in $(seq 1 2000); do
    grep -q "$2" "$1" && return 0
    sleep 0.005
  done
  return 1
}

case "$mode" in
  signals)
    for sig in TERM INT HUP; do
      data="$work/$sig"
      mkdir -p "$data"
      out="$data/out.txt"
      "$bin" --data "$data/d" --app "$data" --seconds 60 --fps 60 >"$out" 2>&1 &
      pid=$!
      # Wait until the first frame ran, then send the signal.
      wait_for "$out" "pokerclient: platform"
      sleep 0.2
      kill -s "$sig" "$pid"
      wait "$pid"
      code=$?
      if [ "$code" -ne 0 ] || ! grep -q "pokerclient: quitting" "$out" ||
         ! grep -q "quit cleanly after .* frames; settings saved" "$out" ||
         [ ! -f "$data/d/settings.sqlite" ]; then
        fail "SIG$sig: exit code $code" "$out"
      fi
    done
    echo "signals: ok"
    ;;

  closed-pipe)
    # The log reader reads one line and goes; the program writes on into the closed pipe. The
    # plain form races the reader; the second form starts the program only once the reader has
    # gone, so that its first line already meets the closed pipe.
    "$bin" --data "$work/d1" --app "$work" --frames 30 --fps 60 2>&1 | head -n1 >/dev/null
    codes=("${PIPESTATUS[@]}")
    [ "${codes[0]}" -eq 0 ] || fail "pokerclient 2>&1 | head -n1: exit code ${codes[0]}"
    [ -f "$work/d1/settings.sqlite" ] || fail "pokerclient 2>&1 | head -n1: settings not saved"

    { echo ready; sleep 0.3; exec "$bin" --data "$work/d2" --app "$work" --frames 30 --fps 60 2>&1; } |
      head -n1 >/dev/null
    codes=("${PIPESTATUS[@]}")
    [ "${codes[0]}" -eq 0 ] || fail "log into a closed pipe: exit code ${codes[0]}"
    [ -f "$work/d2/settings.sqlite" ] || fail "log into a closed pipe: settings not saved"

    # The usage goes to standard output.
    { echo ready; sleep 0.3; exec "$bin" --help; } | head -n1 >/dev/null
    codes=("${PIPESTATUS[@]}")
    [ "${codes[0]}" -eq 0 ] || fail "usage into a closed pipe: exit code ${codes[0]}"
    echo "closed pipe: ok"
    ;;

  startup)
    content="${3:-}"
    landed=0
    run=0
    # The signal follows the program's first line (its handlers are in place) after a delay:
    # the quit lands in step 0 while the Lua packages load, or later. Wherever it lands, it is
    # clean. At 5 frames a second the start-up over the packed content spans several 200 ms
    # frames, so a loaded machine still signals some runs before it is done.
    for delay in 0 0 0.005 0.01 0.02 0.04 0.06 0.1; do
      data="$work/run-$((++run))"
      mkdir -p "$data/DataPC"
      [ -d "$content" ] && cp -r "$content/." "$data/DataPC/"
      out="$data/out.txt"
      "$bin" --data "$data" --app "$data" --seconds 60 --fps 5 >"$out" 2>&1 &
      pid=$!
      wait_for "$out" "pokerclient: platform"
      sleep "$delay"
      kill -s TERM "$pid"
      wait "$pid"
      code=$?
      if [ "$code" -ne 0 ] || ! grep -q "quit cleanly after .* frames; settings saved" "$out" ||
         grep -q "Destory but not call Release" "$out"; then
        fail "SIGTERM $delay s after the first line: exit code $code" "$out"
      fi
      grep -q "AppFacade: start-up done" "$out" || landed=$((landed + 1))
    done
    # Without the packed content the whole start-up runs in the first frame.
    [ "$landed" -gt 0 ] || [ ! -d "$content/AssetBundle" ] ||
      fail "no SIGTERM landed during the start-up"
    echo "quit during the start-up: ok ($landed of 8 runs quit before the start-up was done)"
    ;;

  *)
    fail "unknown mode $mode"
    ;;
esac
