#!/usr/bin/env bash
# make-sample.sh FILE: a fresh sample database as an embedded Firebird file (no server needed).
# Uses FIREBIRD_LOCK from the environment; every process that opens the file must use the same one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
db=${1:?database file}
mkdir -p "$(dirname "$db")"
db=$(cd "$(dirname "$db")" && pwd)/$(basename "$db")
rm -f "$db"
{
  echo "create database '$db' page_size 8192 default character set UTF8;"
  cat "$here/schema.sql" "$here/data.sql"
  echo "commit;"
} | isql-fb -q -b -ch UTF8 -user SYSDBA >/dev/null
echo "sample database: $db"
