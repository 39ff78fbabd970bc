#!/usr/bin/env bash
# Installs what is needed, builds, registers the libraries and runs the
# sample scenarios end to end in a fresh copy of the sample home
# (build/demo-home), so that it can run again and again: the X12 850 orders
# of partner BUYERCO into flat purchase-order files, chained to the loading
# of their order lines into the warehouse's SQLite database.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ "${KALMORA_DEMO_NO_INSTALL:-}" != 1 ]; then
  bash scripts/install-deps.sh
fi
bash scripts/build.sh build

autocall="$root/build/bin/autocall"
"$autocall" register "$root/build/lib/libnorq.so"
"$autocall" register "$root/build/lib/libexecute_norq.so"

home="$root/build/demo-home"
bash scripts/sample-home.sh "$home"
cd "$home"

show() {  # title, file...
  echo "== $1 =="
  shift
  for file in "$@"; do tr -d '\r' < "$file"; done
}
counter() { tr -d '\r' < partners/BUYERCO.ini | grep '^JOBCNT+'; }

echo "== Before: $(counter) in partners/BUYERCO.ini; sources: $(ls sources) =="
echo "== autocall call execute_norq.RUNNORQ ... --invoke CrossWalk =="
"$autocall" call execute_norq.RUNNORQ \
  --set ProdName=Kalmora \
  --set BatchFile=scenarios/ORDERS850.bat \
  --set ProdIni=kalmora.ini \
  --set HomeDir="$home" \
  --invoke CrossWalk \
  --get Rslt --get ErFileName

echo "== After: $(counter) in partners/BUYERCO.ini =="
show "logs/error1.log (the ORDERS850 job's error log)" logs/error1.log
show "logs/edilog.csv (run log)" logs/edilog.csv
echo "== Processed files moved (PROCBX+Both, job number as suffix) =="
ls -l processed archive
echo "== Left in sources/: the dated backup of the CR/LF cleaning =="
ls sources
show "processed/order850_flat1.txt.1 (the AUTO target)" processed/order850_flat1.txt.1
show "acks/997_1.inp (acknowledgement input)" acks/997_1.inp
echo "== db/kalmora.db: po_lines (the chained scenario's target link), EDI_Counters, Edi_Log =="
sqlite3 -header db/kalmora.db 'SELECT * FROM po_lines;' 'SELECT * FROM EDI_Counters;' \
  'SELECT TransactionID, BusinessPartner, SourceFile, TargetFile, SourceRecords, TargetErrors FROM Edi_Log;'
