#!/usr/bin/env bash
# Makes sure that the machine's Firebird security database holds the SYSDBA login (password
# ISC_PASSWORD, default the tool's). The package's own script sets it only after it could start the
# service; where no service may start, it leaves the database without any login, and the server
# then refuses every attachment with "Install incomplete".
set -euo pipefail
sec=/var/lib/firebird/3.0/system/security3.fdb
[ -f "$sec" ] || exit 0
count=$(printf "set heading off;\nselect count(*) from plg\$srp where plg\$user_name = 'SYSDBA';\n" |
  isql-fb -q -user SYSDBA "$sec" 2>&1 | tr -d '[:space:]') || true
# Only a security database that answered without the login is changed (no login yet, or none of
# this plugin's users at all: its table is made with the first); one that could not be read, as
# one held by a running service (which set the login when it started), is left alone and said so.
case "$count" in
  1) exit 0 ;;
  0 | *Tableunknown-PLG\$SRP*) ;;
  *)
    echo "the SYSDBA login of $sec was not checked (it may be held by a running server): $count" >&2
    exit 0
    ;;
esac
password=$(printf '%s' "${ISC_PASSWORD:-quillfern}" | sed "s/'/''/g")
printf "create or alter user sysdba password '%s';\n" "$password" | isql-fb -q -user SYSDBA "$sec"
chown firebird:firebird "$sec"
echo "the SYSDBA login was set in $sec" >&2
