#!/usr/bin/env bash
# Completes a program folder after the build:
#   scripts/layout.sh [FOLDER]      (build/program when not given)
# The default account set and the catalogue hold the user's data: they are
# created only when missing and never overwritten. The catalogue starts
# empty: the account-set chooser enters the default set into it on its first
# start, with the password hashed as every set password is. The template set,
# help and import templates are the program's and are refreshed. A report
# template is refreshed only while it is still the one laid out last time:
# the report designer saves the operator's changes into these files.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
dest=${1:-$build/program}
mkdir -p "$dest/data" "$dest/Backup" "$dest/GridDB" "$dest/Reports" "$dest/Excel" "$dest/Help"

# A folder outside the build gets what the build writes into its own.
if [ "$(realpath "$dest")" != "$(realpath "$build/program")" ]; then
    cmp -s "$build/program/data/riDeva.db" "$dest/data/riDeva.db" \
        || cp "$build/program/data/riDeva.db" "$dest/data/riDeva.db"
    if [ -d "$build/program/Excel" ]; then
        cp "$build/program/Excel/"*.xlsx "$dest/Excel/"
    fi
fi

if [ ! -e "$dest/data/默认账套.db" ]; then
    cp "$dest/data/riDeva.db" "$dest/data/默认账套.db"
fi
if [ ! -e "$dest/data/MultiDB.db" ]; then
    cp "$build/catalogue-template.db" "$dest/data/MultiDB.db"
fi

for d in Excel Help; do
    if [ -d "resources/$d" ]; then
        cp -r "resources/$d/." "$dest/$d/"
    fi
done

# Report templates. The sums of what this script laid out tell a template
# still as shipped (refreshed) from one the operator changed (kept).
sums="$dest/Reports/.shipped.sha256"
declare -A laidOut=()
if [ -f "$sums" ]; then
    while read -r sum name; do
        laidOut[$name]=$sum
    done <"$sums"
fi
newSums=()
for src in resources/Reports/*; do
    [ -f "$src" ] || continue
    name=$(basename "$src")
    target="$dest/Reports/$name"
    shipped=$(sha256sum <"$src" | cut -d' ' -f1)
    if [ -e "$target" ]; then
        current=$(sha256sum <"$target" | cut -d' ' -f1)
        if [ "$current" != "$shipped" ] && [ "$current" != "${laidOut[$name]:-}" ]; then
            echo "layout.sh: kept the changed report template $target (the shipped one is $src)" >&2
            # Still the operator's: remember it as such, not as shipped.
            [ -n "${laidOut[$name]:-}" ] && newSums+=("${laidOut[$name]} $name")
            continue
        fi
    fi
    cp "$src" "$target"
    newSums+=("$shipped $name")
done
printf '%s\n' "${newSums[@]}" >"$sums"
