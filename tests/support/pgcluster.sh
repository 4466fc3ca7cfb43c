#!/usr/bin/env bash
# Starts or stops the throwaway PostgreSQL cluster the database tests use.
#   pgcluster.sh start SOCKETDIR PORT    pgcluster.sh stop SOCKETDIR
# The cluster listens on a Unix socket in SOCKETDIR only. Without a server
# installed, start reports it and succeeds, unless REQUIRE_POSTGRES=1.
set -u
action=$1
dir=$2
port=${3:-5432}

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
as_owner() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

case "$action" in
start)
    if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
        echo "PostgreSQL server not installed: database tests on PostgreSQL will be skipped"
        [ "${REQUIRE_POSTGRES:-0}" = 1 ] && { echo "REQUIRE_POSTGRES=1: failing"; exit 1; }
        exit 0
    fi
    "$0" stop "$dir" >/dev/null 2>&1
    rm -rf "$dir"
    mkdir -p "$dir"
    [ "$(id -u)" = 0 ] && chown postgres "$dir"
    as_owner "$bindir/initdb" -D "$dir/data" -U tester --auth=trust -E UTF8 --locale=C.UTF-8 -N >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log"; exit 1; }
    as_owner "$bindir/pg_ctl" -D "$dir/data" -w -l "$dir/server.log" \
        -o "-k $dir -p $port -c listen_addresses= -c fsync=off -c max_connections=200" start >/dev/null \
        || { cat "$dir/server.log"; exit 1; }
    echo "PostgreSQL test cluster running on $dir port $port"
    ;;
stop)
    if [ -n "$bindir" ] && [ -d "$dir/data" ]; then
        as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1
    fi
    rm -rf "$dir"
    ;;
esac
