#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server tests, kept in a temporary
# folder and never the system's own cluster.
#
#   pg_cluster.sh start STATE   create (first time) and start; prints the
#                               postgresql:// address, also kept in STATE/url
#   pg_cluster.sh stop STATE    fast shutdown, data kept (start again later)
#   pg_cluster.sh crash STATE   immediate shutdown: no checkpoint, as a crash
#   pg_cluster.sh destroy STATE stop and remove everything
#
# STATE is a folder of ours; the data itself lives under /tmp so that the
# postgres user can reach it when we run as root (PostgreSQL refuses to run
# as root, so then every tool runs through runuser as postgres).
# ORBIT_TEST_POSTGRES set: an existing database is used instead, and start
# and stop do nothing.
set -euo pipefail

cmd="${1:?usage: pg_cluster.sh start|stop|crash|destroy STATE}"
state="${2:?usage: pg_cluster.sh start|stop|crash|destroy STATE}"
[ -n "${ORBIT_TEST_POSTGRES:-}" ] && exit 0

bin=""
for dir in /usr/lib/postgresql/*/bin; do [ -x "$dir/initdb" ] && bin="$dir"; done
[ -n "$bin" ] || { echo "pg_cluster: no PostgreSQL server found (scripts/install-deps installs postgresql)" >&2; exit 1; }

as_pg=()
[ "$(id -u)" -eq 0 ] && as_pg=(runuser -u postgres --)

mkdir -p "$state"
work="$(cat "$state/work" 2>/dev/null || true)"

pg_ctl() { "${as_pg[@]}" "$bin/pg_ctl" -D "$work/data" "$@"; }
running() { [ -n "$work" ] && [ -d "$work/data" ] && pg_ctl status >/dev/null 2>&1; }

case "$cmd" in
  start)
    if [ -z "$work" ] || [ ! -d "$work/data" ]; then
      work="$(mktemp -d /tmp/orbit-pg.XXXXXX)"
      mkdir -p "$work/data" "$work/sock"
      [ ${#as_pg[@]} -gt 0 ] && chown -R postgres: "$work"
      chmod 755 "$work"
      "${as_pg[@]}" "$bin/initdb" -D "$work/data" -A trust -U postgres --no-sync >"$work/initdb.log" 2>&1 ||
        { cat "$work/initdb.log" >&2; exit 1; }
      echo "$work" >"$state/work"
    fi
    # Started means accepting connections: pg_ctl can return while the server
    # is still recovering or coming up on a loaded machine.
    ready() {
      for _ in $(seq 300); do
        "$bin/pg_isready" -q -h 127.0.0.1 -p "$1" && return 0
        sleep 0.1
      done
      echo "pg_cluster: PostgreSQL on port $1 does not accept connections" >&2
      return 1
    }
    if running; then
      ready "$(cat "$work/port")" && { cat "$state/url"; exit 0; }
      exit 1
    fi
    port="$(cat "$work/port" 2>/dev/null || true)"
    for _ in 1 2 3 4 5 6 7 8; do
      [ -n "$port" ] || port=$(( 20000 + RANDOM % 30000 ))
      # fsync stays on: the durability tests depend on commits reaching disk.
      if pg_ctl -o "-p $port -k $work/sock -c listen_addresses=127.0.0.1 -c max_connections=200" \
          -l "$work/server.log" -w -t 60 start >/dev/null 2>&1; then
        echo "$port" | "${as_pg[@]}" tee "$work/port" >/dev/null
        ready "$port" || exit 1
        echo "postgresql://postgres@127.0.0.1:$port/postgres" | tee "$state/url"
        exit 0
      fi
      [ -f "$work/port" ] && break  # a restart keeps its port; do not wander
      port=""
    done
    echo "pg_cluster: could not start PostgreSQL:" >&2
    tail -5 "$work/server.log" >&2 || true
    exit 1
    ;;
  stop) running && pg_ctl -m fast -w stop >/dev/null ;;
  crash) running && pg_ctl -m immediate -w stop >/dev/null ;;
  destroy)
    running && pg_ctl -m immediate -w stop >/dev/null
    [ -n "$work" ] && rm -rf "$work"
    rm -rf "$state"
    ;;
  *) echo "pg_cluster: unknown command $cmd" >&2; exit 2 ;;
esac
exit 0
