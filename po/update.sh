#!/bin/sh
# The one command for translators: regenerates po/glimpwatch.pot from the sources and merges it
# into every po/<language>.po of po/LINGUAS (new texts come in untranslated, changed ones fuzzy).
set -eu
cd "$(dirname "$0")/.."
po/make_pot.sh po/glimpwatch.pot
for lang in $(sed 's/#.*//' po/LINGUAS); do
    if [ -f "po/$lang.po" ]; then
        msgmerge --quiet --update --backup=none --no-wrap --sort-by-file --add-location=file "po/$lang.po" po/glimpwatch.pot
    else
        msginit --no-translator --no-wrap --locale="$lang.UTF-8" -i po/glimpwatch.pot -o "po/$lang.po"
    fi
    msgfmt --check --statistics -o /dev/null "po/$lang.po"
done
