#!/bin/sh
# The catalogues are whole: po/glimpwatch.pot is what the sources mark today (a text marked
# since, or changed, and not yet in it fails), and every language of po/LINGUAS has a .po that
# msgfmt takes with --check, every text translated and none fuzzy.
set -u
cd "$(dirname "$0")/.."
status=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
po/make_pot.sh "$tmp/glimpwatch.pot"
# Where a text is (its file) does not count, only the texts, their contexts and notes.
grep -v '^#:' po/glimpwatch.pot >"$tmp/committed.pot"
grep -v '^#:' "$tmp/glimpwatch.pot" >"$tmp/sources.pot"
if ! diff -u "$tmp/committed.pot" "$tmp/sources.pot" >"$tmp/diff"; then
    echo "po/glimpwatch.pot is not up to date with the sources: run po/update.sh"
    head -n 40 "$tmp/diff"
    status=1
fi
# Texts handed straight to what shows them, unmarked: a word written into a label, a button,
# a notice or the field without _(). (Names of things stay as they are: they are not words.)
unmarked=$(grep -nE '(gtk_[a-z_]*new_with_label|gtk_label_new|gtk_label_set_text|Gui::label_field|Gui::text|Gui::set_dialog_text)\([^")]*"[A-Za-z]' \
               gui/*.cpp gui/gtk_common/*.cpp gui/gtk/*.cpp gui/gtk3/*.cpp game/*.cpp scores/*.cpp 2>/dev/null
           grep -nE "(textContent = |notice\(|shareButton\(|showMessage\(\[|label: )'[A-Za-z]" gui/web/page.js)
if [ -n "$unmarked" ]; then
    echo "texts a player sees that are not marked for translation:"
    echo "$unmarked"
    status=1
fi
for lang in $(sed 's/#.*//' po/LINGUAS); do
    if ! stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "po/$lang.po" 2>&1); then
        echo "po/$lang.po: $stats"
        status=1
        continue
    fi
    case "$stats" in
        *untranslated* | *fuzzy*) echo "po/$lang.po is not complete: $stats"; status=1 ;;
    esac
    # Every text of the template, no more and no less.
    if ! msgcmp --use-untranslated "po/$lang.po" po/glimpwatch.pot >"$tmp/cmp" 2>&1; then
        echo "po/$lang.po does not match po/glimpwatch.pot:"
        head -n 20 "$tmp/cmp"
        status=1
    fi
done
[ $status -eq 0 ] && echo "the catalogues are up to date and complete"
exit $status
