#!/bin/sh
# Writes the catalogue template of every text a player sees to the file named (po/glimpwatch.pot
# when none is): the program's and the page's texts marked with _(), N_(), C_() and NC_(), the
# desktop entry's and the software centre's. The one place that lists where texts are.
set -eu
cd "$(dirname "$0")/.."
out=${1:-po/glimpwatch.pot}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The program's sources (outside a git checkout, every source file below those folders).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files 'base/*.cpp' 'base/*.h' 'field/*.cpp' 'field/*.h' 'game/*.cpp' 'game/*.h' 'gui/*.cpp' 'gui/*.h' \
        'scores/*.cpp' 'scores/*.h' 'sound/*.cpp' 'sound/*.h'
else
    find base field game gui scores sound \( -name '*.cpp' -o -name '*.h' \)
fi | LC_ALL=C sort >"$tmp/sources"
common="--force-po --from-code=UTF-8 --add-comments=Translators: --sort-by-file --add-location=file --no-wrap --package-name=glimpwatch
    --msgid-bugs-address=https://github.com/glimpwatch/glimpwatch/issues"
# shellcheck disable=SC2086
xgettext $common -L C++ -k_ -kN_ -kC_:1c,2 -kNC_:1c,2 -f "$tmp/sources" -o "$tmp/program.pot"
# shellcheck disable=SC2086
xgettext $common -L JavaScript -k_ -kN_ gui/web/page.js -o "$tmp/page.pot"
# shellcheck disable=SC2086
xgettext $common -L Desktop data/glimpwatch.desktop -o "$tmp/desktop.pot"
# shellcheck disable=SC2086
xgettext $common --its=/usr/share/gettext/its/metainfo.its data/io.github.glimpwatch.Glimpwatch.metainfo.xml.in \
    -o "$tmp/metainfo.pot"
msgcat --no-wrap --sort-by-file --add-location=file "$tmp/program.pot" "$tmp/page.pot" "$tmp/desktop.pot" "$tmp/metainfo.pot" |
    sed -e '/^"POT-Creation-Date:/d' \
        -e 's/^"Content-Type: text\/plain; charset=CHARSET\\n"$/"Content-Type: text\/plain; charset=UTF-8\\n"/' >"$out"
