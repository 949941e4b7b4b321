// High scores: the ten best results, their file and the dialog text.
#pragma once

#include "base/text_table.h"
#include "scores/score_table.h"

#include <cstddef>
#include <string>

// The dialog's text with the widest table and the line of a failed save (a name is padded
// by the columns it shows, so 20 bytes of combining marks take 20 blanks more).
constexpr int HIGH_SCORE_DIALOG_BYTES = 1024;

namespace HighScores {

// Loads the table; a missing file gives ten "Anonymous" entries.
void read();
// Reads a table from the file's text, as read() does; entries not in the text keep their contents.
void parse(const char *data, std::size_t size);
// Saves the entries inserted since the last save, if any: under the file's lock they are
// merged into the file as it is now, which takes the merged table in one step (rewritten
// in place where the directory takes no new file); that table becomes this one. With
// nothing new, or nothing that gets in, the file is left as it is. A save that cannot be
// made (the lock not had within a few seconds, a file that cannot be written) keeps the
// entries for the next save, says why once a run on standard error, and puts a line under
// the dialog's table until a save succeeds.
void write();
// write() for the end of the run: waits longer for the lock, and says nothing on standard
// error. True when no result is left unsaved. Results a save cannot take are kept in the
// player's data directory after every save, and every run enters them at its start (read)
// or its next save.
bool write_at_quit();
// What is left unsaved, for one line on standard error: how many results, why, and where
// they are kept until a later run saves them; empty when nothing is.
std::string unsaved_report();
// A line for the Quit Game dialog while results are waiting to be saved: how many, and
// where they are kept; empty when none is.
std::string waiting_line();
// Enters a result (ties go below) and keeps it for the next save.
void insert(const char *name, int level, int score);
// Whether the score beats the tenth entry.
int qualifies(int score);
// The dialog's table: "High Scores:" above it, a row heading the columns (Name, Level,
// Score), a row of name, level and score for each entry, and below it the line of a failed
// save, if any.
constexpr int DIALOG_COLUMNS = 3;
TextTable dialog_table();
// The dialog's text: that table lined up with blanks for a fixed-width font, into buf
// (HIGH_SCORE_DIALOG_BYTES always suffice).
void format_dialog(char *buf, int size);

const HighScoreEntry &entry(int index);
// The file this run reads and writes (chosen by the first read or save).
const char *path();
// The table a run uses: system_path where its directory exists, else glimpwatch.scores in
// the player's data directory (made on the first save); system_path when there is none.
std::string table_path(const char *system_path);

} // namespace HighScores
