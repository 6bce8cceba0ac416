#!/bin/sh
# A throw-away PostgreSQL cluster for the tests, listening only on a Unix
# socket in its own folder.
#
#   pg-cluster.sh start DIR   makes DIR (mode 755), a cluster in DIR/data whose
#                             superuser is "tessaview" (trust), and starts it
#                             with its socket in DIR; a cluster left in DIR
#                             by an earlier run is stopped and made afresh
#   pg-cluster.sh stop DIR    stops it and removes DIR
#
# initdb refuses to run as root: as root the cluster belongs to the user
# "postgres" that Debian's postgresql package makes.
set -eu
command=${1:?start or stop}
dir=${2:?folder}

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "pg-cluster.sh: PostgreSQL's server programs are not installed (Debian package postgresql)" >&2
    exit 1
fi

as_owner() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

stop_running() {
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
}

case $command in
start)
    stop_running
    rm -rf "$dir"
    mkdir -p "$dir"
    chmod 755 "$dir"
    if [ "$(id -u)" = 0 ]; then
        chown postgres: "$dir"
    fi
    if ! as_owner "$bin/initdb" -D "$dir/data" -A trust -U tessaview -N >"$dir/initdb.log" 2>&1; then
        cat "$dir/initdb.log" >&2
        exit 1
    fi
    # Durability means nothing for a cluster that lives for one test run.
    if ! as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 120 \
        -o "-k $dir -c listen_addresses='' -c fsync=off -c full_page_writes=off -c synchronous_commit=off -c max_connections=100" \
        start >/dev/null; then
        cat "$dir/server.log" >&2
        exit 1
    fi
    ;;
stop)
    stop_running
    rm -rf "$dir"
    ;;
*)
    echo "pg-cluster.sh: start or stop, not $command" >&2
    exit 2
    ;;
esac
