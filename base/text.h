// Text: the player's language. Every text a player sees is written in English in the sources,
// marked with _() where it is used or N_() where it is only named (a table's entries, looked
// up with _() later), and looked up in the game's catalogue (po/, one .po per language).
// Without a catalogue for the player's language, or before Text::start, every text is the
// English one, byte for byte.
#pragma once

namespace Text {

// The catalogue's name: glimpwatch.mo below <dir>/<language>/LC_MESSAGES.
inline constexpr char DOMAIN[] = "glimpwatch";

// Takes the player's language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) and
// reads the catalogues below locale_dir. Once, first thing in main.
void start(const char *locale_dir);

// The text in the player's language; null stays null.
const char *translate(const char *english) __attribute__((format_arg(1)));
// The same for a word whose meaning the context tells (a column's "Score", not the dialog's).
const char *translate_in(const char *context, const char *english) __attribute__((format_arg(2)));

// Whether the player's language is written right to left (its catalogue says so).
bool right_to_left();

} // namespace Text

#define _(english) Text::translate(english)
#define N_(english) english
#define C_(context, english) Text::translate_in(context, english)
#define NC_(context, english) english
