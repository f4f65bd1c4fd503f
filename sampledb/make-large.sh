#!/usr/bin/env bash
# make-large.sh DATABASE [ROWS] [ACCOUNTS] [YEARS] [KIND_ROWS] [INDEX]
# A large database for the benchmarks, made on the server side with EXECUTE BLOCK:
#   ACC_MAST: ROWS amounts (default 1,000,000) spread over ACCOUNTS accounts (2,000) and YEARS
#             years (10, from 2017), every month; ACC_KIND: KIND_ROWS accounts (default ACCOUNTS).
#   INDEX: "index" (default) adds the index on (ACC_NO, YY, MM); "noindex" leaves the table bare.
# DATABASE is a file path (embedded; FIREBIRD_LOCK from the environment) or host/port:path, with
# ISC_USER / ISC_PASSWORD in the environment for a server.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
db=${1:?database}
rows=${2:-1000000}
accounts=${3:-2000}
years=${4:-10}
kinds=${5:-$accounts}
index=${6:-index}
case "$db" in
*:*) ;;  # through a server
*) mkdir -p "$(dirname "$db")"; db=$(cd "$(dirname "$db")" && pwd)/$(basename "$db"); rm -f "$db" ;;
esac
schema=$(sed '/create index/d' "$here/schema.sql")
{
  echo "create database '$db' page_size 16384 default character set UTF8;"
  echo "$schema"
  cat <<SQL
set term ^ ;
execute block as
  declare i integer = 0;
begin
  while (i < $kinds) do
  begin
    insert into ACC_KIND (ACC_NO, ACC_NAME, KIND_CODE, KIND_CODE_NAME)
      values ('A' || lpad(:i, 6, '0'), '測試科目' || :i, mod(:i, 8) + 1, '類別' || (mod(:i, 8) + 1));
    i = i + 1;
  end
end^
execute block as
  declare i integer = 0;
  declare a integer;
begin
  while (i < $rows) do
  begin
    a = mod(i, $accounts);
    insert into ACC_MAST (YY, MM, ACC_NO, R_AMOUNT)
      values (2017 + mod(:i / $accounts, $years), lpad(mod(:i / ($accounts * $years), 12) + 1, 2, '0'),
              'A' || lpad(:a, 6, '0'), mod(:i * 7919, 2000001) / 100.0 - 10000);
    i = i + 1;
  end
end^
set term ; ^
commit;
SQL
  if [ "$index" = index ]; then
    echo "create index IX_ACC_MAST_ACC_YY_MM on ACC_MAST (ACC_NO, YY, MM);"
    echo "commit;"
  fi
} | isql-fb -q -b -ch UTF8 ${ISC_USER:+-user "$ISC_USER"} ${ISC_PASSWORD:+-password "$ISC_PASSWORD"} >/dev/null
echo "large database: $db ($rows amounts, $accounts accounts, $years years, $kinds account rows, $index)"
