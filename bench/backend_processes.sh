#!/usr/bin/env bash
# Requests per second and latency of the backend with 1 and with 4 server processes on one
# PostgreSQL database: a private cluster (initdb and pg_ctl on a temporary folder, loopback
# only, durable commits as in production: fsync and synchronous_commit on) is started, then
# build/bench/bench_backend_load runs the same players against one process and against four,
# each on the database emptied first. The cluster is stopped and removed at the end.
#   bench/backend_processes.sh [players=200] [seconds=10] [build folder=build]
set -euo pipefail
cd "$(dirname "$0")/.."
players=${1:-200}
seconds=${2:-10}
build=${3:-build}
bench="$build/bench/bench_backend_load"
[ -x "$bench" ] || { echo "backend_processes: build $bench first" >&2; exit 1; }

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bin" ] && [ -x "$bin/initdb" ] || { echo "backend_processes: PostgreSQL is not installed (scripts/setup)" >&2; exit 1; }
folder=$(mktemp -d /tmp/zulan-pg-bench-XXXXXX)
as=()
if [ "$(id -u)" -eq 0 ]; then
  # PostgreSQL refuses to run as root.
  chown postgres "$folder"
  as=(runuser -u postgres --)
fi
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
stop() {
  "${as[@]}" "$bin/pg_ctl" -D "$folder/data" -w -s -m fast stop >/dev/null 2>&1 || true
  rm -rf "$folder"
}
trap stop EXIT
"${as[@]}" "$bin/initdb" -D "$folder/data" -U zulan -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
# Four processes hold 4 x 33 connections (a reader per worker thread and the writer).
"${as[@]}" "$bin/pg_ctl" -D "$folder/data" -w -s -l "$folder/log" \
  -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories= -c max_connections=300 -c shared_buffers=256MB" start
url="postgresql://zulan@127.0.0.1:$port/postgres"

echo "== SQLite file, 1 process"
"$bench" "$players" "$seconds"
for n in 1 4; do
  echo "== PostgreSQL, $n process(es) on one database"
  "$bench" "$players" "$seconds" "db=$url" "processes=$n"
done
