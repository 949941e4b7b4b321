// The high-score table's format and merge: its entries, the reader of its two line layouts,
// the file's text, and a save that merges results into the table on disk. Everything here
// is shared by the game and the score helper, and holds no state of a run.
#pragma once

#include "base/text.h"
#include "scores/score_file.h"

#include <cstddef>
#include <string>

constexpr int HIGH_SCORE_COUNT = 10;
constexpr int HIGH_SCORE_NAME_MAX = 20;

struct HighScoreEntry {
    char name[HIGH_SCORE_NAME_MAX + 1];
    int level;
    int score;
};

namespace ScoreTable {

// The name of an entry nobody made, and of a result whose name was left blank. The table
// keeps it in English; the High Scores dialog shows it in the player's language.
// Translators: the name shown for an empty place of the high-score table.
constexpr char ANONYMOUS[] = NC_("high scores", "Anonymous");

// Reads entries into t from a table's text; entries not in the text keep their contents.
// Where read is given, read[i] tells whether entry i came from the text.
void parse(HighScoreEntry *t, const char *data, std::size_t size, bool *read = nullptr);
// Entries from..9 of t as a missing file gives them: "Anonymous", level 0, score 0.
void set_anonymous(HighScoreEntry *t, int from = 0);
// Stores text (cut to the name field) as the entry's name.
void set_name(HighScoreEntry &e, const char *text, std::size_t length);
// The insert rule on the first n entries of t (n at most ten): a new score goes below
// every entry whose score is at least its own, and with all ten in use the last one falls
// out. Makes room (moving the entries' ids along, where given) and returns the new entry's
// place, or -1 when the score does not get in.
int make_room(HighScoreEntry *t, int n, int score, std::string *ids = nullptr);

// The file's text for a table: ten lines, nothing else, at most 45 bytes each.
std::string file_text(const HighScoreEntry *table);

// Merges count entries (best first, ties in the order they came) into the table file at
// path under its lock (waiting at most wait_ms for it), a missing file counting as ten
// "Anonymous" entries, and saves the file where one of them gets in. True with the table
// now in the file in saved_table; false with a short reason for the player otherwise.
// files: who writes the table's files. A table the helper keeps (INSTALLED) also keeps the
// id of each entry's result: an entry whose id (ids[i], empty for none) is there already is
// not entered again.
bool save_entries(const char *path, const HighScoreEntry *entries, int count, int wait_ms,
                  HighScoreEntry *saved_table, std::string *reason = nullptr,
                  ScoreFile::Files files = ScoreFile::Files::ANY_PLAYER, const std::string *ids = nullptr);
// The table in the file at path as the game reads it, into t: a missing file gives ten
// "Anonymous" entries. False with a short reason when the file is there but cannot be read.
bool load_entries(const char *path, int wait_ms, HighScoreEntry *t, std::string *reason = nullptr,
                  ScoreFile::Files files = ScoreFile::Files::ANY_PLAYER);

// A new id for a result: 32 hexadecimal digits, random.
std::string new_result_id();
// A decimal number from min to the largest int, without blanks or a plus sign: a result's
// level or score as a player hands it over.
bool parse_number(const std::string &text, int min, int &value);
// Whether text is an id of a result: 16 to 64 hexadecimal digits in lower case.
bool valid_id(const std::string &text);

} // namespace ScoreTable
