#!/usr/bin/env bash
# Makes a runnable copy of the sample home directory examples/home:
#   scripts/sample-home.sh DEST
# DEST is replaced. The copy gets the directories its partners name (logs,
# targets, processed and error files, acknowledgements, archive), its
# scenario lines and database paths pointed at DEST, and that database created
# from the runner's shipped tables and the sample's own table of order lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dest=${1:?usage: sample-home.sh DEST}
case $dest in /*) ;; *) dest=$(pwd)/$dest ;; esac

rm -rf "$dest"
cp -r "$root/examples/home" "$dest"
mkdir -p "$dest"/{logs/warehouse,out,processed,errors,acks,archive,codes,tables}
# The sample names its home /srv/kalmora/home (its scenario lines, as the
# workbench saves them, and its database); a copy names its own.
grep -rlF /srv/kalmora/home "$dest/scenarios" "$dest/partners" "$dest/links" |
  while read -r file; do sed -i "s#/srv/kalmora/home#$dest#g" "$file"; done
sqlite3 "$dest/db/kalmora.db" < "$root/runner/sql/sqlite.sql"
sqlite3 "$dest/db/kalmora.db" < "$dest/db/po_lines.sql"
