// High scores: this run's table, its saving and the results it keeps, and the dialog text.
#include "scores/high_scores.h"

#include "base/install_paths.h"
#include "base/player_data.h"
#include "base/text.h"
#include "scores/high_scores_testing.h"
#include "scores/player_name.h"
#include "scores/score_file.h"
#include "scores/score_table.h"
#include "scores/shared_table.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>


// How long a save waits for another game to finish its own; the game stands still
// meanwhile. Quitting waits longer, as it is the run's last chance.
constexpr int LOCK_WAIT_MS = 3000;
constexpr int QUIT_LOCK_WAIT_MS = 10000;
// Reading needs the lock only against a table rewritten in place, which takes moments.
constexpr int READ_LOCK_WAIT_MS = 1000;
// The reason of a failed save is shown whole under the table, its paths shortened; one
// longer than this (a helper's line, say) is cut.
constexpr size_t REASON_MAX = 200;
// A path in a reason is shortened to its file's name when the reason is longer than this.
constexpr size_t SHORT_REASON = 60;
// The file in the player's data directory that keeps the results no save has taken yet,
// one a line: id, level, score and name, separated by blanks. A run that ends with results
// unsaved leaves them there, and the next save of any run enters them.
constexpr char WAITING_FILE[] = "scores-to-save";

namespace {

// The table this build names; a test build may be given another one in its environment.
const char *system_path()
{
    if (InstallPaths::TEST_SCORE_FILE_FROM_ENV) {
        const char *path = getenv("GLIMPWATCH_TEST_SCORE_FILE");
        if (path && *path)
            return path;
    }
    return InstallPaths::SCORE_FILE;
}

HighScoreEntry table[HIGH_SCORE_COUNT];
const char *file_path = system_path();
std::string test_path;   // a test's own file, kept here so that its text outlives the test's
// The table of this run is chosen at its first read or save (or by a test), so that a run
// never moves its scores from one table to another; own_path is the player's own table
// when the run keeps its scores there, else empty.
bool path_chosen = false;
std::string own_path;
// The entries this run added since its last successful save, ordered as the table is,
// each with the id of its result. Saving merges them into whatever the file holds by then.
HighScoreEntry pending[HIGH_SCORE_COUNT];
std::string pending_ids[HIGH_SCORE_COUNT];
int pending_count = 0;
int lock_wait_ms = LOCK_WAIT_MS;
int quit_lock_wait_ms = QUIT_LOCK_WAIT_MS;
// Why the last save failed, while this run has entries that no save has taken yet;
// empty otherwise. The player is told on standard error once a run.
std::string not_saved;
std::string not_saved_whole;   // the same, its paths whole: for standard error
bool not_saved_told = false;
// Whether WAITING_FILE may hold results (so that it is rewritten when they are saved).
bool waiting_file_used = false;
// Whether the results pending now are kept in WAITING_FILE.
bool pending_kept = false;
// The ids of the results this run has seen saved: no longer waiting, whoever wrote them;
// and of those it last wrote into WAITING_FILE.
std::vector<std::string> saved_ids;
std::vector<std::string> kept_ids;
} // namespace

namespace {

// The reason with each path in it (a word that starts with a slash, up to a colon or a
// blank) cut to ".../" and its last part, when the reason is long: the cause after the path
// is what the player needs.
std::string shorten_paths(const std::string &reason)
{
    if (reason.size() <= SHORT_REASON)
        return reason;
    std::string out;
    for (size_t p = 0; p < reason.size();) {
        bool word_start = p == 0 || reason[p - 1] == ' ';
        if (!word_start || reason[p] != '/') {
            out += reason[p++];
            continue;
        }
        size_t end = reason.find_first_of(": ", p);
        if (end == std::string::npos)
            end = reason.size();
        std::string path = reason.substr(p, end - p);
        size_t last = path.rfind('/', path.size() > 1 ? path.size() - 2 : 0);
        out += last == 0 || last == std::string::npos ? path : "..." + path.substr(last);
        p = end;
    }
    return out;
}

// Tells the player once a run, on standard error, that a score could not be saved (unless
// tell is false: the quit says it its own way); the dialog says it until a save succeeds.
void note_not_saved(const std::string &reason, bool tell = true)
{
    not_saved_whole = reason;
    std::string shown = shorten_paths(reason);
    not_saved = shown.substr(0, PlayerName::fitting_length(shown.data(), shown.size(), REASON_MAX));
    if (!not_saved_told && tell) {
        fprintf(stderr, "glimpwatch: score not saved: %s\n", reason.c_str());
        not_saved_told = true;
    }
}

// Adds a result to pending unless it is there already (by its id) or cannot get in.
void add_pending(const HighScoreEntry &e, const std::string &id)
{
    if (std::find(pending_ids, pending_ids + pending_count, id) != pending_ids + pending_count)
        return;
    int place = ScoreTable::make_room(pending, pending_count, e.score, pending_ids);
    if (place < 0)
        return;
    pending[place] = e;
    pending_ids[place] = id;
    if (pending_count < HIGH_SCORE_COUNT)
        pending_count++;
}

// The results kept in the waiting file, and whether there is one; ids_seen (when given)
// gets the id every line begins with, whether or not the rest of it reads.
bool read_waiting(std::vector<std::pair<HighScoreEntry, std::string>> &results,
                  std::vector<std::string> *ids_seen = nullptr)
{
    std::string text;
    if (!PlayerData::read(WAITING_FILE, text))
        return false;
    for (size_t p = 0; p < text.size();) {
        size_t end = text.find('\n', p);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(p, end - p);
        p = end + 1;
        // id level score name
        size_t a = line.find(' '), b = a == std::string::npos ? a : line.find(' ', a + 1),
               c = b == std::string::npos ? b : line.find(' ', b + 1);
        if (ids_seen)
            ids_seen->push_back(line.substr(0, a));
        if (c == std::string::npos)
            continue;
        std::string id = line.substr(0, a);
        HighScoreEntry e{};
        if (!ScoreTable::valid_id(id) || !ScoreTable::parse_number(line.substr(a + 1, b - a - 1), INT_MIN, e.level) ||
            !ScoreTable::parse_number(line.substr(b + 1, c - b - 1), INT_MIN, e.score))
            continue;
        std::string name = PlayerName::clean(line.substr(c + 1).c_str());
        ScoreTable::set_name(e, name.data(), name.size());
        results.emplace_back(e, id);
    }
    return true;
}

// Takes the results that runs of the player left waiting into pending: at the start, and
// before every save, so that a game running meanwhile enters them too. Those this run saw
// saved are not taken again.
void take_waiting()
{
    std::vector<std::pair<HighScoreEntry, std::string>> results;
    std::vector<std::string> ids_seen;
    if (!read_waiting(results, &ids_seen))
        return;
    waiting_file_used = true;
    auto in_file = [&](const std::string &id) {
        return std::find(ids_seen.begin(), ids_seen.end(), id) != ids_seen.end();
    };
    // A result this run kept there that is gone from the file was saved by another run of
    // the player: entered there, it is not entered again from here.
    for (int i = pending_count - 1; i >= 0; i--) {
        const std::string id = pending_ids[i];
        if (std::find(kept_ids.begin(), kept_ids.end(), id) == kept_ids.end() || in_file(id))
            continue;
        saved_ids.push_back(id);
        for (int j = i + 1; j < pending_count; j++) {
            pending[j - 1] = pending[j];
            pending_ids[j - 1] = pending_ids[j];
        }
        pending_count--;
    }
    for (const auto &r : results)
        if (std::find(saved_ids.begin(), saved_ids.end(), r.second) == saved_ids.end())
            add_pending(r.first, r.second);
}

// Keeps what is pending in the waiting file, beside what other runs of the player keep
// there, less what this run saw saved. True when the file holds every pending result.
bool keep_pending()
{
    if (pending_count == 0 && !waiting_file_used)
        return true;
    std::vector<std::pair<HighScoreEntry, std::string>> results;
    read_waiting(results);
    for (int i = 0; i < pending_count; i++)
        results.emplace_back(pending[i], pending_ids[i]);
    std::string text;
    std::vector<std::string> written;
    for (const auto &r : results) {
        const std::string &id = r.second;
        if (std::find(saved_ids.begin(), saved_ids.end(), id) != saved_ids.end() ||
            std::find(written.begin(), written.end(), id) != written.end())
            continue;
        written.push_back(id);
        text += id + " " + std::to_string(r.first.level) + " " + std::to_string(r.first.score) + " " +
                r.first.name + "\n";
    }
    waiting_file_used = !text.empty();
    if (!PlayerData::write(WAITING_FILE, text))
        return false;
    kept_ids = written;
    return true;
}

// After a save: the results it took are no longer waiting, and those still pending are
// kept in the player's data directory, so that no run's end loses them.
void settle(int saved_from, const std::string *ids_before)
{
    for (int i = 0; i < saved_from; i++)
        if (std::find(pending_ids, pending_ids + pending_count, ids_before[i]) == pending_ids + pending_count)
            saved_ids.push_back(ids_before[i]);
    pending_kept = keep_pending() && pending_count > 0;
}

// The system table where its directory is there, else the player's own.
void choose_file()
{
    if (path_chosen)
        return;
    path_chosen = true;
    std::string chosen = HighScores::table_path(file_path);
    if (chosen != file_path) {
        own_path = chosen;
        file_path = own_path.c_str();
    }
}

// A shared table takes this run's entries one by one through its helper, which prints
// the table after each. One that is refused or fails stays pending with those after it,
// for the next save.
bool write_shared(std::string *reason)
{
    while (pending_count > 0) {
        const HighScoreEntry &e = pending[0];
        std::string text;
        // The same id each time: a result the helper saved before its answer was lost (the
        // helper killed after 15 s, say) is not entered again.
        if (!SharedTable::add(e.name, e.level, e.score, pending_ids[0].c_str(), text, reason))
            return false;
        for (int i = 1; i < pending_count; i++) {
            pending[i - 1] = pending[i];
            pending_ids[i - 1] = pending_ids[i];
        }
        pending_count--;
        memset(table, 0, sizeof table);
        ScoreTable::parse(table, text.data(), text.size());
    }
    return true;
}

// Saves what is pending: true when it was saved (or there was nothing), false with the
// reason why not.
bool save_now(int wait_ms, std::string &reason)
{
    if (SharedTable::in_use())
        return write_shared(&reason);
    choose_file();
    // The player's own table is made with its directory on the first save.
    if (!own_path.empty() && !PlayerData::make_dir()) {
        reason = "cannot make " + PlayerData::dir();
        return false;
    }
    // Another game may have saved since this one read the file: only this run's new
    // entries go into the file as it is now, so neither game's scores are lost and none
    // is entered twice.
    HighScoreEntry merged[HIGH_SCORE_COUNT];
    ScoreFile::Files files = own_path.empty() ? ScoreFile::Files::ANY_PLAYER : ScoreFile::Files::PLAYERS_OWN;
    if (!ScoreTable::save_entries(file_path, pending, pending_count, wait_ms, merged, &reason, files, pending_ids))
        return false;
    // The table now shows every game's scores, and a later save (at quit) has nothing of
    // this run's to add again.
    memcpy(table, merged, sizeof table);
    pending_count = 0;
    return true;
}

void save_pending(int wait_ms, bool tell = true)
{
    take_waiting();
    // Nothing new: the file stays byte for byte as it is, and this table catches up with
    // what other games saved, as a save would show it.
    if (pending_count == 0) {
        not_saved.clear();
        HighScores::read();
        return;
    }
    std::string ids_before[HIGH_SCORE_COUNT];
    int count_before = pending_count;
    std::copy(pending_ids, pending_ids + pending_count, ids_before);
    std::string reason;
    if (save_now(wait_ms, reason))
        not_saved.clear();
    else
        note_not_saved(reason, tell);   // kept: the next save tries again
    settle(count_before, ids_before);
}

} // namespace

namespace HighScores {

void parse(const char *data, size_t size) { ScoreTable::parse(table, data, size); }

std::string table_path(const char *system_path)
{
    std::string system = system_path;
    size_t slash = system.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : system.substr(0, slash);
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return system;
    std::string own = PlayerData::path("glimpwatch.scores");
    return own.empty() ? system : own;
}

void read()
{
    choose_file();
    // Results an earlier run could not save are entered now, if they can be.
    take_waiting();
    if (pending_count > 0) {
        save_pending(lock_wait_ms);
        if (pending_count == 0)
            return;
    }
    std::string data;
    // A shared table is shown by its helper; one that cannot be shown counts as missing.
    if (SharedTable::in_use()) {
        if (SharedTable::show(data)) {
            memset(table, 0, sizeof table);
            parse(data.data(), data.size());
        } else {
            ScoreTable::set_anonymous(table);
        }
        return;
    }
    // A path that opens but cannot be read (a directory, an I/O error) counts as missing.
    if (ScoreFile::read(file_path, READ_LOCK_WAIT_MS, data))
        parse(data.data(), data.size());
    else
        ScoreTable::set_anonymous(table);
}

void write() { save_pending(lock_wait_ms); }

bool write_at_quit()
{
    save_pending(quit_lock_wait_ms, false);
    return pending_count == 0;
}

std::string unsaved_report()
{
    if (pending_count == 0)
        return "";
    std::string what = pending_count == 1 ? "1 result" : std::to_string(pending_count) + " results";
    std::string where = PlayerData::path(WAITING_FILE);
    if (pending_kept)
        return what + " not saved (" + not_saved_whole + "); kept in " + where + " to be saved at the next start";
    return what + " lost: not saved (" + not_saved_whole + "), nor kept in " + where;
}

std::string waiting_line()
{
    if (pending_count == 0)
        return "";
    std::string what = pending_count == 1 ? "A result is" : std::to_string(pending_count) + " results are";
    if (!pending_kept)
        return what + " waiting to be saved, and could not be kept in\n" + PlayerData::path(WAITING_FILE) + ".";
    return what + " waiting to be saved, kept in\n" + PlayerData::path(WAITING_FILE) + ".";
}

int qualifies(int score) { return table[HIGH_SCORE_COUNT - 1].score < score ? 1 : 0; }

void insert(const char *name, int level, int score)
{
    // Ties go below: the new entry lands after every entry with the same score.
    int place = ScoreTable::make_room(table, HIGH_SCORE_COUNT, score);
    if (place < 0)
        return;
    // What the file can hold and read back, and shows as it is: no control, format or
    // invisible characters, whole UTF-8 characters within the name field, no spaces at the
    // end; a name left blank is the table's anonymous one.
    std::string kept = PlayerName::table_name(name);
    ScoreTable::set_name(table[place], kept.data(), kept.size());
    table[place].level = level;
    table[place].score = score;

    // Kept for the next save even if a later entry pushes it out of this table: the file
    // may hold lower scores by then. Only ten can ever get in, so ten places suffice.
    add_pending(table[place], ScoreTable::new_result_id());
}

TextTable dialog_table()
{
    TextTable t;
    t.above = _("High Scores:");
    t.columns = DIALOG_COLUMNS;
    // Translators: the headings of the high-score table's columns.
    t.cells = {C_("high scores", "Name"), C_("high scores", "Level"), C_("high scores", "Score")};
    for (const HighScoreEntry &e : table) {
        std::string name = PlayerName::clean(e.name);
        t.cells.push_back(name == ScoreTable::ANONYMOUS ? C_("high scores", ScoreTable::ANONYMOUS) : name);
        t.cells.push_back(std::to_string(e.level));
        t.cells.push_back(std::to_string(e.score));
    }
    if (!not_saved.empty()) {
        // Translators: %s is the reason, in English (from the system).
        t.below = _("Not saved: %s; it will be tried again");
        size_t reason = t.below.find("%s");
        if (reason != std::string::npos)
            t.below.replace(reason, 2, not_saved);
    }
    return t;
}

void format_dialog(char *buf, int size)
{
    if (!buf || size <= 0)
        return;
    // The columns lined up with blanks for a fixed-width font: the name padded by the columns
    // it takes, not by its bytes, so that a name of accented, Cyrillic or wide characters
    // keeps the level and score columns in line; the numbers to the right of theirs.
    TextTable t = dialog_table();
    std::string text = t.above + "\n\n";
    auto pad = [&text](int blanks) { text.append(static_cast<size_t>(blanks > 0 ? blanks : 0), ' '); };
    for (int row = 0; row < t.rows(); row++) {
        const std::string &name = t.cell(row, 0), &level = t.cell(row, 1), &score = t.cell(row, 2);
        text += name;
        pad(HIGH_SCORE_NAME_MAX - PlayerName::display_width(name.c_str()));
        pad(1 + std::max(0, 6 - static_cast<int>(level.size())));
        text += level;
        pad(1 + std::max(0, 7 - static_cast<int>(score.size())));
        text += score + "\n";
    }
    if (!t.below.empty())
        text += "\n" + t.below + "\n";
    // What fits, as far as it fits.
    size_t kept = std::min(text.size(), static_cast<size_t>(size) - 1);
    memcpy(buf, text.data(), kept);
    buf[kept] = '\0';
}

const HighScoreEntry &entry(int index) { return table[index]; }
const char *path() { return file_path; }
void set_path_for_tests(const char *p)
{
    test_path = p ? p : system_path();
    file_path = test_path.c_str();
    own_path.clear();
    path_chosen = p != nullptr;
}

void set_system_path_for_tests(const char *p)
{
    set_path_for_tests(p);
    path_chosen = false;
}

void set_lock_wait_for_tests(int ms, int quit_ms)
{
    lock_wait_ms = ms;
    quit_lock_wait_ms = quit_ms < 0 ? ms : quit_ms;
}

void reset_for_tests()
{
    // The lock file a test's save left beside its own score file goes with it.
    if (strcmp(file_path, system_path()) != 0)
        unlink(ScoreFile::lock_path(file_path).c_str());
    memset(table, 0, sizeof table);
    pending_count = 0;
    lock_wait_ms = LOCK_WAIT_MS;
    quit_lock_wait_ms = QUIT_LOCK_WAIT_MS;
    not_saved.clear();
    not_saved_whole.clear();
    not_saved_told = false;
    // A test's unsaved results are not the next test's.
    if (waiting_file_used || pending_kept)
        PlayerData::write(WAITING_FILE, "");
    waiting_file_used = false;
    pending_kept = false;
    saved_ids.clear();
    kept_ids.clear();
    file_path = system_path();
    own_path.clear();
    path_chosen = false;
}

} // namespace HighScores
