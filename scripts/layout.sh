#!/usr/bin/env bash
# Completes a program folder after the build: the default account set and
# the catalogue are created only when missing, since they hold the user's
# data; templates, help and import templates are refreshed. The catalogue
# starts empty: the account-set chooser enters the default set into it on its
# first start, with the password hashed as every set password is.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=${1:-build/program}
mkdir -p "$dest/data" "$dest/Backup" "$dest/GridDB"

if [ ! -f "$dest/data/默认账套.db" ]; then
    cp "$dest/data/riDeva.db" "$dest/data/默认账套.db"
fi
if [ ! -f "$dest/data/MultiDB.db" ]; then
    cp build/catalogue-template.db "$dest/data/MultiDB.db"
fi
# The build writes the import templates into its own program folder.
if [ -d build/program/Excel ] && [ "$(realpath "$dest")" != "$(realpath build/program)" ]; then
    mkdir -p "$dest/Excel"
    cp build/program/Excel/*.xlsx "$dest/Excel/"
fi
for d in Reports Excel Help; do
    if [ -d "resources/$d" ]; then
        mkdir -p "$dest/$d"
        cp -r "resources/$d/." "$dest/$d/"
    fi
done
