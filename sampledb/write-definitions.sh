#!/usr/bin/env bash
# write-definitions.sh DIR DATABASE [DRIVER_DIR]: writes dbxconnections.ini (section Halvane) and
# dbxdrivers.ini (section Interbase) into DIR, the folder of the host's executable.
# An embedded database needs no password; for a server, edit User_Name and Password afterwards.
set -euo pipefail
dir=${1:?folder}
database=${2:?database}
drivers=${3:-$dir/sqldrivers}
dir=$(cd "$dir" && pwd)
drivers=$(cd "$(dirname "$drivers")" && pwd)/$(basename "$drivers")
driver=${VANTREL_DRIVER:-VANTRELFB}
if [ "$driver" = QIBASE ]; then
  library=libqsqlibase.so
else
  library=$drivers/libvantrelfb.so
fi
cat >"$dir/dbxconnections.ini" <<INI
[Halvane]
DriverName=Interbase
Database=$database
RoleName=RoleName
User_Name=SYSDBA
Password=
ServerCharSet=
SQLDialect=3
BlobSize=200
CommitRetain=False
WaitOnLocks=True
ErrorResourceFile=
LocaleCode=0000
Interbase TransIsolation=ReadCommited
Trim Char=False
INI
cat >"$dir/dbxdrivers.ini" <<INI
[Installed Drivers]
Interbase=1

[Interbase]
GetDriverFunc=$driver
LibraryName=$library
VendorLib=libfbclient.so.2
BlobSize=-1
CommitRetain=False
Database=database.fdb
ErrorResourceFile=
LocaleCode=0000
Password=
RoleName=RoleName
ServerCharSet=
SQLDialect=3
Interbase TransIsolation=ReadCommited
User_Name=
WaitOnLocks=True
INI
echo "definitions: $dir/dbxconnections.ini, $dir/dbxdrivers.ini ($driver)"
