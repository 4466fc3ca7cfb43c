#!/usr/bin/env bash
# Installs what is missing, builds, lays out the program folder and starts the
# program on the default account set.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/layout.sh build/program
cd build/program
exec ./vantrel "$@"
