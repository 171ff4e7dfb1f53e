#!/usr/bin/env bash
# The program a user runs carries none of the test builds' hooks: no text of the update's kill
# switch (its environment variable, its log line) is in POKERCLIENT, while the test build
# TESTHOOKS has them (so the check looks for what is really there).
#
#   pokerclient_test_hooks_test.sh POKERCLIENT TESTHOOKS
set -u
shipped="$1"
testhooks="$2"
status=0
for text in HOST_UPDATE_KILL_AT "update killed at "; do
  if grep -aqF "$text" "$shipped"; then
    echo "$shipped holds \"$text\""
    status=1
  fi
  if ! grep -aqF "$text" "$testhooks"; then
    echo "$testhooks lacks \"$text\""
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "no test hooks in the shipped program: ok"
exit "$status"
