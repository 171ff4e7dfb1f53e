#!/bin/sh
# Writes the seeds of pb_load_fuzz into pb_load_fuzz/: the descriptor sets protoc makes of the
# test schemas (bridge/pb/testdata), one file each, without imports. Run it again after a change
# to the test schemas.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
testdata=$here/../testdata
out=$here/pb_load_fuzz
mkdir -p "$out"
for proto in pb_test_common pb_test3 compat compat_extend compat3; do
  protoc --proto_path="$testdata" --descriptor_set_out="$out/$proto.pb" "$proto.proto"
done
