#!/usr/bin/env bash
# Installs what is needed, builds, registers the libraries and runs the sample
# translation in examples/home end to end on the embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
bash scripts/build.sh build

autocall="$root/build/bin/autocall"
"$autocall" register "$root/build/lib/libnorq.so"

home="$root/examples/home"
out="$home/out"
mkdir -p "$out"
cd "$home"

echo "== Translating sources/order850.x12 (X12 850) into a fixed-length file =="
"$autocall" call norq.EDI \
  --set SourceFile="sources/order850.x12" \
  --set SourceMapFile="messages/X12_850.for" \
  --set FilterFile="crosswalks/X12_850_FLAT.fil" \
  --set DestMapFile="messages/FLAT_PO.for" \
  --set DestFile="out/order850.txt" \
  --set ErrorFile="out/error.log" \
  --set AutoMapFile="out/mapping.txt" \
  --set AckSwitch=1 --set MapSwitch=1 \
  --set IsaNum=101 \
  --invoke transdll \
  --get rslt --get IsaNum

echo "== out/error.log (last run) =="
awk '/^START: /{buf=""} {buf=buf $0 "\n"} END{printf "%s", buf}' out/error.log | tr -d '\r'
echo "== out/order850.txt (fixed-length target) =="
tr -d '\r' < out/order850.txt
echo "== out/mapping.txt =="
tr -d '\r' < out/mapping.txt | head -40
