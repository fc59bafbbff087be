#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs every test
# through ctest: once on SQLite and, for the database tests, once more on a
# throwaway PostgreSQL cluster on loopback (set TORVALE_TEST_PG=skip to leave
# it out, or set it to a connection string to use a server of your own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

export QT_QPA_PLATFORM=offscreen
pg_started=""
cleanup() {
  if [[ -n "$pg_started" ]]; then "$root/scripts/pg-throwaway.sh" stop "$pg_started" || true; fi
}
trap cleanup EXIT

if [[ -z "${TORVALE_TEST_PG:-}" ]]; then
  pg_started=$(mktemp -d /tmp/torvale-pg.XXXXXX)
  if TORVALE_TEST_PG=$("$root/scripts/pg-throwaway.sh" start "$pg_started"); then
    export TORVALE_TEST_PG
  else
    echo "Could not start a throwaway PostgreSQL cluster; the PostgreSQL runs are skipped." >&2
    unset TORVALE_TEST_PG
  fi
elif [[ "$TORVALE_TEST_PG" == skip ]]; then
  unset TORVALE_TEST_PG
fi

if [[ -n "${TORVALE_TEST_PG:-}" ]]; then echo "Database tests run on SQLite and on PostgreSQL (${TORVALE_TEST_PG%%User ID*}...)."; else echo "Database tests run on SQLite only."; fi
cd "$root/build"
ctest --output-on-failure -j"$(nproc)" "$@"
