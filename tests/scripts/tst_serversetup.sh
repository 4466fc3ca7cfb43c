#!/usr/bin/env bash
# The server set-up of the networked mode as the READMEs give it, on a
# throwaway cluster of its own that listens on 127.0.0.1 and takes passwords
# (scram-sha-256) over TCP. The shell blocks marked "server-setup" in
# README.md and sql/README.md run as written, in that order, from the source
# folder: SERVER is 127.0.0.1, and "sudo -u postgres" runs the command as the
# cluster's superuser on its socket. Then the program's own data layer logs
# in as the login the recipe made, lists the operators and saves a bill.
#   tst_serversetup.sh SOURCE_DIR CHECKER
# Exits 77 (skipped) without a PostgreSQL server, unless REQUIRE_POSTGRES=1.
set -uo pipefail
source_dir=$1
checker=$2
login=vantrel
set_name=shop2025
password='Kw7-setup pass'

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "PostgreSQL server not installed"
    [ "${REQUIRE_POSTGRES:-0}" = 1 ] && exit 1
    exit 77
fi
as_owner() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# A short path: the server's socket lives in it.
scratch=$(mktemp -d /tmp/vantrel-srv-XXXXXX)
[ "$(id -u)" = 0 ] && chown postgres "$scratch"
cluster=$scratch/data
cleanup() {
    [ -d "$cluster" ] && as_owner "$bindir/pg_ctl" -D "$cluster" -m immediate -w stop >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "PASS   : $what"
    else
        echo "FAIL!  : $what"
        failures=$((failures + 1))
    fi
}

as_owner "$bindir/initdb" -D "$cluster" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 -N >"$scratch/initdb.log" 2>&1 || { cat "$scratch/initdb.log"; exit 1; }
# A free port: one nobody answers on, taken again should another process
# get there first.
port=
for _ in 1 2 3 4 5 6 7 8; do
    candidate=$((20000 + RANDOM % 30000))
    (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue
    if as_owner "$bindir/pg_ctl" -D "$cluster" -w -l "$scratch/server.log" \
        -o "-k $scratch -p $candidate -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null; then
        port=$candidate
        break
    fi
done
[ -n "$port" ] || { cat "$scratch/server.log"; exit 1; }
echo "server on 127.0.0.1:$port"
superuser() { PGHOST=$scratch PGPORT=$port PGUSER=postgres "$@"; }

# The marked blocks: each "<!-- server-setup -->" line is followed by a
# fenced block, whose lines are taken without the list's indentation.
extract() {
    awk '
        /<!-- server-setup -->/ { marked = 1; next }
        marked && !inblock && /^[[:space:]]*```/ { inblock = 1; match($0, /^[[:space:]]*/); indent = RLENGTH; next }
        inblock && /^[[:space:]]*```/ { inblock = 0; marked = 0; next }
        inblock { print substr($0, indent + 1) }
    ' "$1"
}
recipe=$scratch/recipe.sh
{
    echo 'set -e'
    # sudo -u postgres: the cluster's superuser over the local socket.
    # shellcheck disable=SC2016 # written for the recipe's shell, expanded there
    echo 'sudo() { [ "$1" = -u ] && [ "$2" = postgres ] || { echo "unexpected: sudo $*" >&2; return 1; }; shift 2; PGHOST='"$scratch"' PGUSER=postgres "$@"; }'
    extract "$source_dir/README.md"
    extract "$source_dir/sql/README.md"
} | sed 's/\bSERVER\b/127.0.0.1/g' >"$recipe"
check "the READMEs mark the recipe" grep -q "createuser" "$recipe"
check "the recipe makes the login" grep -q "createuser.*$login" "$recipe"
check "the recipe makes $set_name" grep -q "createdb.*$set_name" "$recipe"

# No terminal: createuser --pwprompt then reads the password, twice, from
# standard input; psql takes the login's password from PGPASSWORD.
printf '%s\n%s\n' "$password" "$password" >"$scratch/password"
(cd "$source_dir" && env PGPORT="$port" PGPASSWORD="$password" PSQLRC=/dev/null \
    setsid -w bash "$recipe" <"$scratch/password" >"$scratch/recipe.log" 2>&1)
status=$?
check "the recipe runs as written" [ "$status" = 0 ]
[ "$status" = 0 ] || { cat "$recipe" "$scratch/recipe.log"; }

role=$(superuser psql -X -At -d postgres -c "SELECT rolsuper::text || rolcreatedb::text || rolcreaterole::text FROM pg_roles WHERE rolname = '$login'")
check "the login is an ordinary one" [ "$role" = falsefalsefalse ]
owner=$(superuser psql -X -At -d "$set_name" -c "SELECT DISTINCT tableowner FROM pg_tables WHERE schemaname = 'public'")
check "the login owns the set's tables" [ "$owner" = "$login" ]

PGPASSWORD="$password" "$checker" 127.0.0.1 "$port" "$login" "$set_name" >"$scratch/check.log" 2>&1
status=$?
cat "$scratch/check.log"
check "the program starts on the server and saves a bill" [ "$status" = 0 ]
# The same without the password: the server refuses it.
PGPASSWORD='' "$checker" 127.0.0.1 "$port" "$login" "$set_name" >"$scratch/nopassword.log" 2>&1
check "without the password the server refuses the login" grep -q "FAIL!  : the chooser opens the catalogue" "$scratch/nopassword.log"

echo "Totals: $failures failed"
[ "$failures" = 0 ]
