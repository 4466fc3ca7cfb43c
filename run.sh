#!/usr/bin/env bash
# Installs what is missing, builds, lays out the program folder and starts the
# program on the default account set. The program folder is $VANTREL_HOME
# when it is set, else build/program.
set -euo pipefail
cd "$(dirname "$0")"

# Without a display the program cannot start; say so before a build of many
# minutes. A platform that draws nowhere (offscreen, vnc, ...) needs none.
platform=${QT_QPA_PLATFORM:-}
platform=${platform%%[:;]*}
case "$platform" in
"" | xcb | wayland*)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "run.sh: no display (DISPLAY is not set); the program needs one. Start it in a desktop session" >&2
        echo "        or over 'ssh -X', or name a platform without a display in QT_QPA_PLATFORM." >&2
        exit 2
    fi
    ;;
esac

./scripts/setup.sh
if [ -n "${VANTREL_HOME:-}" ]; then
    ./scripts/layout.sh "$VANTREL_HOME"
    # The program runs from build/program; a relative folder would move with it.
    VANTREL_HOME=$(realpath "$VANTREL_HOME")
    export VANTREL_HOME
else
    ./scripts/layout.sh build/program
    echo "run.sh: the account sets (the books) are in build/program/data: deleting build/ deletes them." >&2
    echo "        Set VANTREL_HOME to a folder outside build/ to keep them there (README, \"Your books\")." >&2
fi
cd build/program
exec ./vantrel "$@"
