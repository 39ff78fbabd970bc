#!/usr/bin/env bash
# Installs what is needed, builds, registers the libraries, runs the sample
# translation in examples/home and then its scenario through the runner, end
# to end on the embedded default.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
bash scripts/build.sh build

autocall="$root/build/bin/autocall"
"$autocall" register "$root/build/lib/libnorq.so"
"$autocall" register "$root/build/lib/libexecute_norq.so"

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

# The runner counts jobs in the partner file and writes logs, so the scenario
# runs in a copy of the sample home, leaving examples/home as checked out.
run="$root/build/demo-home"
rm -rf "$run"
cp -r "$home" "$run"
mkdir -p "$run/logs" "$run/out"

echo "== Running the scenario scenarios/ORDERS850.bat through execute_norq.RUNNORQ =="
"$autocall" call execute_norq.RUNNORQ \
  --set ProdName=Kalmora \
  --set BatchFile=scenarios/ORDERS850.bat \
  --set ProdIni=kalmora.ini \
  --set HomeDir="$run" \
  --invoke CrossWalk \
  --get Rslt --get Coreci --get ErFileName
echo "== build/demo-home/logs/edilog.csv (run log) =="
tr -d '\r' < "$run/logs/edilog.csv"
echo "== build/demo-home/out/order850_flat.txt (the scenario's target) =="
tr -d '\r' < "$run/out/order850_flat.txt"
