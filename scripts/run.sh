#!/usr/bin/env bash
# Installs what is missing, builds, prepares the program folder and starts Korvel.
# The program folder is $KORVEL_HOME, or program/ beside this checkout. The shipped
# database is copied in only when the folder has none: a shop's data is never
# overwritten.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export KORVEL_HOME=${KORVEL_HOME:-$PWD/program}
mkdir -p "$KORVEL_HOME/RePort" "$KORVEL_HOME/Skins"
[ -e "$KORVEL_HOME/qz_data.wdb" ] || cp build/qz_data.wdb "$KORVEL_HOME/qz_data.wdb"
exec build/apps/korvel "$@"
