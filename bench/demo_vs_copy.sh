#!/usr/bin/env bash
# The large demo fill on PostgreSQL against psql's \copy of the same rows.
#
#   bench/demo_vs_copy.sh BUILD_DIR HOST PORT USER [SIZE]
#
# Fills a new database with `torvale-admin demo --size SIZE` (large by
# default) and times it; writes every table's rows out with \copy, loads
# them with \copy into a second new database made by `torvale-admin init`
# (the same tables and indexes) and times that; prints both and the ratio.
# Both databases are dropped at the end. Run as a user that may create
# databases on the server (the throwaway cluster's owner).
set -euo pipefail
build=$(cd "$1" && pwd); host=$2; port=$3; user=$4; size=${5:-large}
admin="$build/bin/torvale-admin"
work=$(mktemp -d /tmp/torvale-copybench.XXXXXX)
chmod 777 "$work"
a=torvale_bench_demo_$$; b=torvale_bench_copy_$$
psqlc() { psql -X -q -h "$host" -p "$port" -U "$user" "$@"; }
cleanup() {
  psqlc -d postgres -c "DROP DATABASE IF EXISTS $a" -c "DROP DATABASE IF EXISTS $b" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
cs() { echo "PROVIDER=PostgreSQL;Host=$host;Port=$port;Database=$1;User ID=$user;"; }

psqlc -d postgres -c "CREATE DATABASE $a" -c "CREATE DATABASE $b"
start=$(date +%s.%N)
(cd "$work" && "$admin" demo --size "$size" --connection "$(cs "$a")" >/dev/null)
demo=$(echo "$(date +%s.%N) - $start" | bc)

"$admin" init --connection "$(cs "$b")" >/dev/null
tables=$(psqlc -d "$a" -Atc "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
  WHERE c.relkind = 'r' AND n.nspname = 'public' AND c.relname <> 'torvale_schema' ORDER BY 1")
# Generated columns are left to the table, as the fill leaves them.
columns() {
  psqlc -d "$a" -Atc "SELECT string_agg(quote_ident(column_name), ',' ORDER BY ordinal_position)
    FROM information_schema.columns WHERE table_schema = 'public' AND table_name = '$1' AND is_generated = 'NEVER'"
}
for t in $tables; do
  psqlc -d "$a" -c "\\copy (SELECT $(columns "$t") FROM \"$t\") TO '$work/$t.tsv'"
done
start=$(date +%s.%N)
for t in $tables; do
  psqlc -d "$b" -c "\\copy \"$t\" ($(columns "$t")) FROM '$work/$t.tsv'"
done
copy=$(echo "$(date +%s.%N) - $start" | bc)
rows=$(cat "$work"/*.tsv | wc -l)
printf '%-44s %10s %12s %16s %7s\n' "PostgreSQL demo fill ($size)" rows "\\copy s" "demo s" ratio
printf '%-44s %10d %12.1f %16.1f %7.2f\n' "all tables" "$rows" "$copy" "$demo" "$(echo "$demo / $copy" | bc -l)"
