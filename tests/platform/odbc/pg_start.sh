#!/bin/sh
# Starts a throwaway PostgreSQL cluster for the database tests.
#
#   pg_start.sh <work dir> <setup sql file>
#
# The cluster lives in <work dir>/data, listens on 127.0.0.1 only, on a free
# port, with its socket in <work dir>. The test role "kalmora" logs in over
# TCP with a password made up here; the password holds ";", "{", "}" and "="
# so that the tests prove a connection string carries such a value intact.
# The tests read the port and the password from <work dir>/port and
# <work dir>/password, and find the database "kalmora_test" prepared by the
# setup sql file.
#
# Missing PostgreSQL binaries are an error, never a reason to skip: a test
# run without the server must fail where everyone sees it.
set -eu

work=${1:?usage: pg_start.sh <work dir> <setup sql file>}
setupSql=${2:?usage: pg_start.sh <work dir> <setup sql file>}
bindir=${KALMORA_PG_BINDIR:-/usr/lib/postgresql/15/bin}

for tool in initdb pg_ctl postgres psql; do
  if [ ! -x "$bindir/$tool" ]; then
    echo "pg_start: $bindir/$tool is missing; install the PostgreSQL server" \
         "(Debian: postgresql-15) or set KALMORA_PG_BINDIR" >&2
    exit 1
  fi
done

# initdb and postgres refuse to run as root: hand the cluster to the
# postgres account then.
if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  if ! id "$owner" >/dev/null 2>&1; then
    echo "pg_start: running as root but there is no postgres account" >&2
    exit 1
  fi
  asOwner() { runuser -u "$owner" -- "$@"; }
else
  owner=$(id -un)
  asOwner() { "$@"; }
fi

# A cluster left by an interrupted run would hold its port and directory.
if [ -f "$work/data/postmaster.pid" ]; then
  asOwner "$bindir/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1 || true
fi
rm -rf "$work"
mkdir -p "$work"
chmod 700 "$work"
chown "$owner" "$work"
if ! asOwner test -w "$work"; then
  echo "pg_start: the $owner account cannot reach $work; build in a directory" \
       "that $owner may enter" >&2
  exit 1
fi

random=$(od -An -N8 -tx1 /dev/urandom | tr -d ' \n')
password="k;{p}w=$random"
umask 077
printf '%s\n' "$password" >"$work/pwfile"
chown "$owner" "$work/pwfile"

if ! asOwner "$bindir/initdb" -D "$work/data" -U kalmora --pwfile="$work/pwfile" \
       --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C \
       >"$work/initdb.log" 2>&1; then
  cat "$work/initdb.log" >&2
  echo "pg_start: initdb failed" >&2
  exit 1
fi
rm -f "$work/pwfile"

portInUse() {
  ss -Hltn "sport = :$1" 2>/dev/null | grep -q .
}

started=
attempt=0
while [ $attempt -lt 20 ]; do
  attempt=$((attempt + 1))
  port=$((20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 30000))
  portInUse "$port" && continue
  if asOwner "$bindir/pg_ctl" -D "$work/data" -l "$work/server.log" -w -t 60 \
       -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$work" \
       start >/dev/null 2>&1; then
    started=yes
    break
  fi
done
if [ -z "$started" ]; then
  cat "$work/server.log" >&2 2>/dev/null || true
  echo "pg_start: the server did not start" >&2
  exit 1
fi

psql() {
  asOwner "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$work" -p "$port" -U kalmora "$@"
}
psql -d postgres -c "CREATE DATABASE kalmora_test"
psql -d kalmora_test -f - <"$setupSql"

printf '%s\n' "$port" >"$work/port"
printf '%s\n' "$password" >"$work/password"
echo "pg_start: PostgreSQL on 127.0.0.1:$port, cluster in $work"
