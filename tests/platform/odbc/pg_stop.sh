#!/bin/sh
# Stops the cluster that pg_start.sh started and removes its directory.
#
#   pg_stop.sh <work dir>
set -eu

work=${1:?usage: pg_stop.sh <work dir>}
bindir=${KALMORA_PG_BINDIR:-/usr/lib/postgresql/15/bin}

if [ -f "$work/data/postmaster.pid" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$bindir/pg_ctl" -D "$work/data" -m fast -w -t 60 stop
  else
    "$bindir/pg_ctl" -D "$work/data" -m fast -w -t 60 stop
  fi
fi
rm -rf "$work"
