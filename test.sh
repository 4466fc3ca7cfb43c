#!/usr/bin/env bash
# Installs what is missing, builds and runs every test; then the core
# library's tests again under AddressSanitizer and UBSan (scripts/sanitize.sh,
# in build-asan/). Arguments go to ctest and pick tests; the sanitizer run
# is then left out.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
./scripts/layout.sh build/program
status=0
(cd build && ctest --output-on-failure --parallel "$(nproc)" "$@") || status=1
if [ $# -eq 0 ]; then
    ./scripts/sanitize.sh || status=1
fi
exit $status
