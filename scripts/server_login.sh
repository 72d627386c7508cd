#!/usr/bin/env bash
# Makes sure that the machine's Firebird security database holds the SYSDBA login (password
# ISC_PASSWORD, default the tool's). The package's own script sets it only after it could start the
# service; where no service may start, it leaves the database without any login, and the server
# then refuses every attachment with "Install incomplete".
set -euo pipefail
sec=/var/lib/firebird/3.0/system/security3.fdb
[ -f "$sec" ] || exit 0
count=$(printf "set heading off;\nselect count(*) from plg\$srp where plg\$user_name = 'SYSDBA';\n" |
  isql-fb -q -user SYSDBA "$sec" 2>/dev/null | tr -d '[:space:]') || count=
[ "$count" = 1 ] && exit 0
password=$(printf '%s' "${ISC_PASSWORD:-quillfern}" | sed "s/'/''/g")
printf "create or alter user sysdba password '%s';\n" "$password" | isql-fb -q -user SYSDBA "$sec"
chown firebird:firebird "$sec"
echo "the SYSDBA login was set in $sec" >&2
