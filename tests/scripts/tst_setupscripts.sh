#!/usr/bin/env bash
# The set-up scripts on a copy of them in a scratch source tree, with small
# stand-ins for what the build writes: layout.sh never overwrites the books
# (the account sets and the catalogue) nor a report template the operator
# changed, and run.sh stops for a missing display before it installs or
# builds anything.
#   tst_setupscripts.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

check() {
    local what=$1
    shift
    if "$@"; then
        echo "PASS   : $what"
    else
        echo "FAIL!  : $what"
        failures=$((failures + 1))
    fi
}
has() { [ "$(cat "$1" 2>/dev/null)" = "$2" ]; }

# A source tree with the real scripts and a build's stand-ins.
repo=$scratch/repo
program=$repo/build/program
mkdir -p "$repo/scripts" "$program/data" "$program/Excel" "$repo/resources/Reports" "$repo/resources/Help"
cp "$source_dir/run.sh" "$repo/"
cp "$source_dir/scripts/layout.sh" "$repo/scripts/"
# setup.sh installs and builds; here it only leaves a mark.
printf '#!/bin/sh\ntouch "%s"\n' "$scratch/setup-ran" >"$repo/scripts/setup.sh"
# The program tells which folder it was started on.
printf '#!/bin/sh\necho "$VANTREL_HOME" >"%s"\n' "$scratch/program-ran" >"$program/vantrel"
chmod +x "$repo/scripts/setup.sh" "$program/vantrel"
echo template-1 >"$program/data/riDeva.db"
echo xlsx >"$program/Excel/商品资料模板.xlsx"
echo catalogue-empty >"$repo/build/catalogue-template.db"
echo bill-1 >"$repo/resources/Reports/出库单.html"
echo stock-1 >"$repo/resources/Reports/库存报表.html"
echo help >"$repo/resources/Help/index.html"

layout() { "$repo/scripts/layout.sh" "$@" 2>"$scratch/layout-err"; }

# --- layout.sh on the build's program folder ---
check "layout.sh runs on a fresh folder" layout
check "a fresh folder gets the default set from the template" has "$program/data/默认账套.db" template-1
check "a fresh folder gets the empty catalogue" has "$program/data/MultiDB.db" catalogue-empty
check "a fresh folder gets the report templates" has "$program/Reports/出库单.html" bill-1
check "a fresh folder gets the help" has "$program/Help/index.html" help

# The books fill up; the program's files get a new version.
echo books >"$program/data/默认账套.db"
echo catalogue-with-sets >"$program/data/MultiDB.db"
echo other-books >"$program/data/分店.db"
echo template-2 >"$program/data/riDeva.db"
echo catalogue-empty-2 >"$repo/build/catalogue-template.db"
echo "operator's bill" >"$program/Reports/出库单.html"
echo bill-2 >"$repo/resources/Reports/出库单.html"
echo stock-2 >"$repo/resources/Reports/库存报表.html"
check "layout.sh runs again" layout
check "the default set is kept" has "$program/data/默认账套.db" books
check "the catalogue is kept" has "$program/data/MultiDB.db" catalogue-with-sets
check "another set is kept" has "$program/data/分店.db" other-books
check "a report template the operator changed is kept" has "$program/Reports/出库单.html" "operator's bill"
check "and layout.sh says so" grep -q "kept the changed report template" "$scratch/layout-err"
check "a report template as laid out is refreshed" has "$program/Reports/库存报表.html" stock-2
check "layout.sh runs a third time" layout
check "the changed template is still kept" has "$program/Reports/出库单.html" "operator's bill"

# --- layout.sh on a folder outside the build (VANTREL_HOME) ---
home=$scratch/books
mkdir -p "$home/data"
echo home-books >"$home/data/默认账套.db"
check "layout.sh runs on an outside folder" layout "$home"
check "an outside folder keeps its default set" has "$home/data/默认账套.db" home-books
check "an outside folder gets the build's template" has "$home/data/riDeva.db" template-2
check "an outside folder gets the import templates" has "$home/Excel/商品资料模板.xlsx" xlsx
check "an outside folder gets a catalogue" has "$home/data/MultiDB.db" catalogue-empty-2

# --- run.sh: the display check comes first ---
# name | environment (beside an empty one) | exit code | set-up and program run
while IFS='|' read -r name environment code runs; do
    rm -f "$scratch/setup-ran" "$scratch/program-ran"
    # shellcheck disable=SC2086
    env -i PATH="$PATH" HOME="$scratch" $environment "$repo/run.sh" >/dev/null 2>"$scratch/run-err"
    status=$?
    check "run.sh, $name: exit code $code" [ "$status" = "$code" ]
    if [ "$runs" = yes ]; then
        check "run.sh, $name: set-up and program ran" [ -e "$scratch/setup-ran" -a -e "$scratch/program-ran" ]
    else
        check "run.sh, $name: nothing installed or built" [ ! -e "$scratch/setup-ran" ]
        check "run.sh, $name: says a display is needed" grep -q "no display" "$scratch/run-err"
    fi
done <<'CASES'
no display at all||2|no
X platform named, no display|QT_QPA_PLATFORM=xcb|2|no
Wayland platform named, no display|QT_QPA_PLATFORM=wayland|2|no
an X display|DISPLAY=:42|0|yes
a Wayland display|WAYLAND_DISPLAY=wayland-1|0|yes
offscreen platform|QT_QPA_PLATFORM=offscreen|0|yes
offscreen platform with options|QT_QPA_PLATFORM=offscreen:fontengine=freetype|0|yes
VNC platform|QT_QPA_PLATFORM=vnc|0|yes
CASES

# run.sh starts the program on VANTREL_HOME, laid out, as an absolute path.
rm -f "$scratch/program-ran"
(cd "$scratch" && env -i PATH="$PATH" HOME="$scratch" QT_QPA_PLATFORM=offscreen VANTREL_HOME=books \
    "$repo/run.sh" >/dev/null 2>&1)
check "run.sh with a relative VANTREL_HOME runs" [ -e "$scratch/program-ran" ]
check "run.sh hands the program VANTREL_HOME as an absolute path" has "$scratch/program-ran" "$(realpath "$repo/books")"
check "run.sh lays VANTREL_HOME out beside the source" [ -e "$repo/books/data/默认账套.db" ]

echo "Totals: $failures failed"
[ "$failures" = 0 ]
