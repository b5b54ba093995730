#!/usr/bin/env bash
# Benchmark of patching a large file, run by hand:
#   tools/patch-bench/run.sh [BUILD_DIR [SIZE_MB [EDITS [HASH_MB]]]]
# Takes SIZE_MB (200) of real mixed data from this system (Python sources
# and byte code, icons, programs), makes a second version with EDITS (2300)
# scattered edits, encodes the delta with jdiff-encode and measures, three
# times each: the decoder alone and Patch::apply (hash, decode, hash, rename)
# on a game directory holding the file. The data lives in a temporary folder
# under /tmp, removed at the end.
#
# Hashing is measured on a file of HASH_MB (1000) random bytes, warm in the
# cache, in five interleaved rounds of Patch::fileHash (SHA-1),
# "openssl dgst -sha1" and sha1sum, each timed from its start to its end;
# the medians and their ratios close the run.
# Target: Patch::fileHash at most 1.15 x the time of "openssl dgst -sha1".
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/normal}" && pwd)
size_mb=${2:-200}
edits=${3:-2300}
hash_mb=${4:-1000}
bench=$build/tools/patch-bench/patch-bench
encode=$build/tools/jdiff-encode/jdiff-encode

data=$(mktemp -d /tmp/patch-bench.XXXXXX)
trap 'rm -rf "$data"' EXIT

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%8.3f s", b - a }'; }

echo "data: $size_mb MB from /usr, $edits edits, in $data"
{ tar -cf - /usr/lib/python3 /usr/share/icons /usr/bin 2>/dev/null || true; } \
  | head -c $((size_mb * 1000 * 1000)) >"$data/old.bin"
"$bench" edit "$data/old.bin" "$data/new.bin" "$edits" 1
t0=$(seconds)
"$encode" "$data/old.bin" "$data/new.bin" "$data/delta"
t1=$(seconds)
echo "encode $(elapsed "$t0" "$t1")  old $(stat -c %s "$data/old.bin") B, new $(stat -c %s "$data/new.bin") B, delta $(stat -c %s "$data/delta") B"

sha_old=$(sha1sum "$data/old.bin" | cut -d' ' -f1)
sha_new=$(sha1sum "$data/new.bin" | cut -d' ' -f1)
mkdir -p "$data/patch"
cp "$data/delta" "$data/patch/data.bin"
cat >"$data/patch/patch.conf" <<CONF
{"version_from": "1.0.0", "patch": {"modified": [
  {"path": "data.bin", "sha1_old": "$sha_old", "sha1_new": "$sha_new", "size": $(stat -c %s "$data/new.bin")}
]}}
CONF

# Hashing: each command's wall time, the programs' start included.
head -c $((hash_mb * 1000 * 1000)) /dev/urandom >"$data/hash.bin"
cat "$data/hash.bin" >/dev/null
expected=$(sha1sum "$data/hash.bin" | cut -d' ' -f1)
timed() { # NAME COMMAND...: runs the command, appends its seconds to $data/NAME
  local name=$1 t0 t1 out
  shift
  t0=$(seconds)
  out=$("$@")
  t1=$(seconds)
  [[ $out == *"$expected"* ]] || { echo "$name: wrong digest: $out" >&2; exit 1; }
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }' >>"$data/$name"
}
median() { sort -n "$data/$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "hash: $hash_mb MB, 5 interleaved rounds (seconds)"
for run in 1 2 3 4 5; do
  timed fileHash "$bench" hash "$data/hash.bin"
  timed openssl openssl dgst -sha1 "$data/hash.bin"
  timed sha1sum sha1sum "$data/hash.bin"
  echo "  round $run: fileHash $(tail -n1 "$data/fileHash")  openssl $(tail -n1 "$data/openssl")  sha1sum $(tail -n1 "$data/sha1sum")"
done
hash_s=$(median fileHash)
openssl_s=$(median openssl)
sha1sum_s=$(median sha1sum)
awk -v h="$hash_s" -v o="$openssl_s" -v s="$sha1sum_s" 'BEGIN {
  printf "hash median: fileHash %.3f s, openssl dgst -sha1 %.3f s, sha1sum %.3f s\n", h, o, s
  if (o > 0 && s > 0)
    printf "hash ratio: fileHash / openssl %.2f x, fileHash / sha1sum %.2f x (target: at most 1.15 x openssl)\n", h / o, h / s
}'
rm -f "$data/hash.bin"
for run in 1 2 3; do
  rm -f "$data/out.bin"
  "$bench" decode "$data/old.bin" "$data/delta" "$data/out.bin"
  cmp "$data/out.bin" "$data/new.bin"
done
rm -f "$data/out.bin"
for run in 1 2 3; do
  rm -rf "$data/game" "$data/work"
  mkdir -p "$data/game"
  cp "$data/old.bin" "$data/game/data.bin"
  sync -f "$data/game/data.bin"
  "$bench" apply "$data/game" "$data/patch" "$data/work"
  cmp "$data/game/data.bin" "$data/new.bin"
done
