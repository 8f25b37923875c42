#!/usr/bin/env bash
# Fills a records store with N ranked players for the benchmarks: names
# "place1".."placeN", each with a random best on level 0 and on endless
# (seq: their submission order), marked proven so that they rank. The server creates the schema on a first
# start; the rows then go in as bulk inserts in one transaction (a million
# take seconds, ten million under two minutes), under the keys of the
# previous schema, and a last start of the server makes their name keys by
# its own migration, as an upgraded store has them. Prints the time that
# migration took.
#
# usage: bench/records/fill-store.sh SERVER_BIN DB N
#        DB is sqlite:PATH or a postgresql:// address
set -euo pipefail

server_bin="$1" db="$2" places="$3"
log="$(mktemp /tmp/orbit-fill.XXXXXX)"
trap 'rm -f "$log"' EXIT

# Starts the server on the store until it listens, then stops it.
start_once() {
  "$server_bin" --listen 127.0.0.1:0 --db "$db" --access-log off 2>"$log" &
  local pid=$!
  for _ in $(seq 3000); do
    grep -q "listening on" "$log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; return 1; }
    sleep 0.1
  done
  kill -TERM "$pid" && wait "$pid" || true
}

start_once
case "$db" in
  sqlite:*)
    # The name keys' migration is schema version 4 on SQLite; the store is
    # taken back to before it, so the daily boards after it go too.
    sqlite3 "${db#sqlite:}" <<SQL
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $places)
INSERT INTO users (id, name, name_key, token_hash) SELECT i, 'place' || i, 'place' || i, '-' FROM n;
INSERT INTO level_bests (user_id, level_index, tenths, seq, proven)
  SELECT id, 0, 100 + abs(random() % 30000), id, 1 FROM users;
INSERT INTO endless_bests (user_id, score, seq, proven)
  SELECT id, abs(random() % 100000), $places + id, 1 FROM users;
DROP TABLE reserved_name_keys;
DROP TABLE daily_bests;
DELETE FROM schema_version WHERE version >= 4;
COMMIT;
SQL
    ;;
  *)
    # Replica mode skips the change announcements and key checks of the
    # single rows; the sequences then continue past them. The name keys'
    # migration is schema version 5 on PostgreSQL (the daily boards after it
    # go too, as on SQLite).
    psql -X -q -v ON_ERROR_STOP=1 "$db" >/dev/null <<SQL
BEGIN;
SET LOCAL session_replication_role = replica;
INSERT INTO users (id, name, name_key, token_hash)
  SELECT i, 'place' || i, 'place' || i, '-' FROM generate_series(1, $places) i;
INSERT INTO level_bests (user_id, level_index, tenths, seq, proven)
  SELECT id, 0, 100 + floor(random() * 30000)::bigint, id, true FROM users;
INSERT INTO endless_bests (user_id, score, seq, proven)
  SELECT id, floor(random() * 100000)::bigint, $places + id, true FROM users;
SELECT setval('users_id_seq', $places);
SELECT setval('best_seq', 2 * $places);
DROP TABLE reserved_name_keys;
DROP TABLE daily_bests;
DELETE FROM schema_version WHERE version >= 5;
COMMIT;
ANALYZE;
SQL
    ;;
esac
started=$(date +%s%N)
start_once
echo "name keys made for $places players in $(( ($(date +%s%N) - started) / 1000000 )) ms"
