#!/bin/sh
# Writes the seeds of pb_decode_fuzz into pb_decode_fuzz/: valid encodings of the test schema's
# messages (bridge/pb/testdata), encoded by protoc from text, each after the byte that makes the
# target decode it as that type (its index in the target's type list). Run it again after a
# change to the test schema or to the target's type list.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
testdata=$here/../testdata
out=$here/pb_decode_fuzz
mkdir -p "$out"

# seed <file> <type index> <message type> <text>
seed() {
  {
    printf "\\$(printf '%03o' "$2")"
    printf '%s\n' "$4" | protoc --proto_path="$testdata" --encode="$3" pb_test.proto pb_test3.proto
  } > "$out/$1"
}

seed scalars_every_kind.bin 0 pbtest.Scalars '
f_int32: -5 f_int64: -9007199254740993 f_uint32: 4294967295 f_uint64: 18446744073709551615
f_sint32: -2147483648 f_sint64: 9223372036854775807 f_fixed32: 7 f_fixed64: 8
f_sfixed32: -9 f_sfixed64: -10 f_float: 1.5 f_double: -2.25 f_bool: true
f_string: "h\303\251llo" f_bytes: "\000\377\001" f_enum: BLUE f_message { x: 1 y: -2 }
FGroup { g_a: 19 }'
seed repeated_packed_and_unpacked.bin 1 pbtest.Repeated '
r_int32: [1, -1, 300] r_int64: [-2, 5000000000] r_uint32: [3] r_uint64: [4]
r_sint32: [-5, 5] r_sint64: [-6] r_fixed32: [7, 8] r_fixed64: [9] r_sfixed32: [-10]
r_sfixed64: [-11] r_float: [0.5, -0.5] r_double: [1e300] r_bool: [true, false]
r_string: ["a", "", "bc"] r_bytes: ["\001"] r_enum: [RED, GREEN, BLUE]
r_message { x: 1 } r_message { y: 2 } r_packed: [1, 2, 3, 128, -1]'
seed defaults_required_only.bin 2 pbtest.Defaults 'id: 1'
seed defaults_all_set.bin 2 pbtest.Defaults '
id: 2 d_int: 0 d_bool: false d_str: "" d_float: 0 d_enum: RED d_big: 1 plain: 8
plain_str: "p" list: [1, 2] point { x: 3 y: 4 }'
seed node_maps_oneof_recursion.bin 3 pbtest.Node '
name: "root" child { name: "child" child { name: "grandchild" choice_a: 6 } }
children { name: "a" choice_b: "b" } children { counts { key: "k" value: 1 } }
counts { key: "x" value: 1 } counts { key: "y" value: -1 }
points { key: -1 value { x: 1 y: 2 } } points { key: 5000000000 value { } }
choice_b: "chosen" big_number: 100000'
seed bench_message.bin 4 pbtest.BenchMessage '
id: 1 account_id: 123456789012 nick_name: "player" level: 30 chips: 1000000 seat: 3
ready: true avatar: "avatar_07" win_rate: 0.625 score: 12.5 flags: 5 vip: 2 city: "city"
last_login: 1700000000 cards: [12, 25, 38, 51] position { x: 10 y: 20 } color: GREEN
table_id: 77 signature: "sig" total_bet: 2500'
seed proto3_plain.bin 5 pbtest3.Plain '
number: -1 text: "text" kind: KIND_ONE values: [1, 2, 3] big: -5000000000 present: 0
flag: true ratio: 0.5 scale: 2'
