// The high-score table's format and merge: the reader of its two line layouts, the file's
// text, the ids of results, and the save that merges results into the file.
#include "scores/score_table.h"

#include "scores/player_name.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

// The white space of the C locale, as the file's readers have always skipped it.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A whole token [begin, end) as a signed decimal int: an optional sign, digits only, and a
// value that fits. Anything else (huge numbers included) is not a number.
bool parse_int(const char *begin, const char *end, int *out)
{
    const char *p = begin;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    if (p == end)
        return false;
    long long value = 0;
    for (; p < end; p++) {
        if (!is_digit(*p))
            return false;
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return false;
    *out = static_cast<int>(value);
    return true;
}

size_t line_end(const char *data, size_t size, size_t p)
{
    const void *newline = memchr(data + p, '\n', size - p);
    return newline ? static_cast<size_t>(static_cast<const char *>(newline) - data) : size;
}

// A line exactly as write() makes it: a 20-column name field, a blank, the level, a blank,
// the score, then the end of the line (or of the data). The name is the field less its
// blank padding, so names with blanks, leading blanks or no characters at all read back.
bool read_written_line(const char *data, size_t size, size_t start, HighScoreEntry &e, size_t *next)
{
    size_t end = line_end(data, size, start);
    size_t p = start + HIGH_SCORE_NAME_MAX;
    if (end < p + 4 || data[p] != ' ')
        return false;
    const char *level_begin = data + p + 1;
    const char *level_end = static_cast<const char *>(memchr(level_begin, ' ', data + end - level_begin));
    if (!level_end)
        return false;
    const char *score_begin = level_end + 1;
    const char *score_end = data + end;
    int level = 0, score = 0;
    // write() never puts a plus sign; a line with one is not its work.
    if (*level_begin == '+' || score_begin == score_end || *score_begin == '+' ||
        !parse_int(level_begin, level_end, &level) || !parse_int(score_begin, score_end, &score))
        return false;
    // A NUL byte ends the name, as it ends the text the writer is later given; the blanks
    // before it are padding too, or "Ann \0" would come back from the next save as "Ann".
    const char *nul = static_cast<const char *>(memchr(data + start, '\0', HIGH_SCORE_NAME_MAX));
    size_t length = nul ? static_cast<size_t>(nul - (data + start)) : HIGH_SCORE_NAME_MAX;
    while (length > 0 && data[start + length - 1] == ' ')
        length--;
    ScoreTable::set_name(e, data + start, length);
    e.level = level;
    e.score = score;
    *next = end < size ? end + 1 : end;
    return true;
}

// The next word at or after *p on the same line (blanks and tabs before it, no line end).
bool next_word(const char *data, size_t size, size_t *p, const char **begin, const char **end)
{
    while (*p < size && data[*p] != '\n' && is_space(data[*p]))
        (*p)++;
    if (*p >= size || data[*p] == '\n')
        return false;
    *begin = data + *p;
    while (*p < size && !is_space(data[*p]))
        (*p)++;
    *end = data + *p;
    return true;
}

// An entry as three words on one line: a name without blanks, the level and the score,
// separated by any white space but a line end. This is how hand-made files of one-word
// names have always been read; a name longer than the field is cut to it. A line short of
// a word never takes one from the next line. Only a complete entry is stored; *pos moves
// past it.
bool read_words(const char *data, size_t size, size_t *pos, HighScoreEntry &e)
{
    size_t p = *pos;
    const char *name_begin, *name_end, *level_begin, *level_end, *score_begin, *score_end;
    int level = 0, score = 0;
    if (!next_word(data, size, &p, &name_begin, &name_end) ||
        !next_word(data, size, &p, &level_begin, &level_end) || !parse_int(level_begin, level_end, &level) ||
        !next_word(data, size, &p, &score_begin, &score_end) || !parse_int(score_begin, score_end, &score))
        return false;
    ScoreTable::set_name(e, name_begin,
             PlayerName::fitting_length(name_begin, static_cast<size_t>(name_end - name_begin), HIGH_SCORE_NAME_MAX));
    e.level = level;
    e.score = score;
    *pos = p;
    return true;
}

// Reads entries into t; where read is given, read[i] tells whether entry i came from the
// text.
void parse_into(HighScoreEntry *t, const char *data, size_t size, bool *read = nullptr)
{
    if (read)
        memset(read, 0, HIGH_SCORE_COUNT * sizeof *read);
    // One entry per line, in order. Empty lines are skipped; a line that is neither written
    // by write() nor three words (name, level, score) leaves its entry as it was, and reading
    // goes on at the next line, so one bad line never shifts the entries after it.
    size_t pos = 0;
    for (int i = 0; i < HIGH_SCORE_COUNT; i++) {
        size_t p = pos;
        size_t line = pos;
        while (p < size && is_space(data[p])) {
            if (data[p] == '\n')
                line = p + 1;
            p++;
        }
        if (p >= size)
            break;
        // A written line starts at the beginning of its line: its leading blanks are name.
        bool line_start = line == 0 || data[line - 1] == '\n';
        bool taken = line_start && read_written_line(data, size, line, t[i], &pos);
        if (!taken) {
            pos = p;
            taken = read_words(data, size, &pos, t[i]);
        }
        if (!taken) {
            size_t end = line_end(data, size, p);
            pos = end < size ? end + 1 : end;
        }
        if (read)
            read[i] = taken;
    }
}

// A table that the score helper keeps carries, on a line after its ten entries, the id of
// the result each entry came from ("-" for none), so that a result handed over again after
// an outcome its game could not learn is entered once. The line cannot be read as an entry.
constexpr char IDS_MARK[] = "#ids ";

void read_ids(const std::string &text, std::string *ids)
{
    size_t at = text.rfind(std::string("\n") + IDS_MARK);
    if (at == std::string::npos)
        return;
    at += 1 + strlen(IDS_MARK);
    size_t end = text.find('\n', at);
    std::string list = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t p = 0;
    for (int i = 0; i < HIGH_SCORE_COUNT && p <= list.size(); i++) {
        size_t comma = list.find(',', p);
        std::string id = list.substr(p, comma == std::string::npos ? std::string::npos : comma - p);
        ids[i] = ScoreTable::valid_id(id) ? id : "";
        if (comma == std::string::npos)
            break;
        p = comma + 1;
    }
}

std::string ids_line(const std::string *ids)
{
    std::string line = IDS_MARK;
    for (int i = 0; i < HIGH_SCORE_COUNT; i++)
        line += (i ? "," : "") + (ids[i].empty() ? std::string("-") : ids[i]);
    return line + "\n";
}

} // namespace

namespace ScoreTable {

void set_name(HighScoreEntry &e, const char *text, size_t length)
{
    if (length > HIGH_SCORE_NAME_MAX)
        length = HIGH_SCORE_NAME_MAX;
    memcpy(e.name, text, length);
    e.name[length] = '\0';
}

int make_room(HighScoreEntry *t, int n, int score, std::string *ids)
{
    int place = n < HIGH_SCORE_COUNT ? n : HIGH_SCORE_COUNT - 1;
    if (n >= HIGH_SCORE_COUNT && t[place].score >= score)
        return -1;
    for (int i = place - 1; i >= 0 && t[i].score < score; i--) {
        t[i + 1] = t[i];
        if (ids)
            ids[i + 1] = ids[i];
        place = i;
    }
    return place;
}

void parse(HighScoreEntry *t, const char *data, size_t size, bool *read) { parse_into(t, data, size, read); }

// Entries from..9 of t as a missing file gives them.
void set_anonymous(HighScoreEntry *t, int from)
{
    for (int i = from; i < HIGH_SCORE_COUNT; i++) {
        set_name(t[i], "Anonymous", 9);
        t[i].level = 0;
        t[i].score = 0;
    }
}

std::string file_text(const HighScoreEntry *t)
{
    std::string text;
    for (int i = 0; i < HIGH_SCORE_COUNT; i++) {
        char line[64];
        int n = snprintf(line, sizeof line, "%-*s %d %d\n", HIGH_SCORE_NAME_MAX, t[i].name, t[i].level, t[i].score);
        if (n > 0)
            text.append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    }
    return text;
}

bool save_entries(const char *path, const HighScoreEntry *entries, int count, int wait_ms,
                  HighScoreEntry *saved_table, std::string *reason, ScoreFile::Files files, const std::string *ids)
{
    HighScoreEntry merged[HIGH_SCORE_COUNT];
    bool rewritten = false;
    bool with_ids = files == ScoreFile::Files::INSTALLED;
    auto merge = [&](const std::string *current, std::string &text) {
        rewritten = false;
        // The file as a game starting now would read it, less the lines it cannot read:
        // those are dropped rather than kept as empty entries, so that a new entry never
        // pushes out one that was read.
        HighScoreEntry found[HIGH_SCORE_COUNT] = {};
        bool read[HIGH_SCORE_COUNT] = {};
        std::string found_ids[HIGH_SCORE_COUNT], merged_ids[HIGH_SCORE_COUNT];
        if (current) {
            parse_into(found, current->data(), current->size(), read);
            if (with_ids)
                read_ids(*current, found_ids);
        }
        int n = 0;
        for (int i = 0; i < HIGH_SCORE_COUNT; i++)
            if (read[i]) {
                merged_ids[n] = found_ids[i];
                merged[n++] = found[i];
            }
        for (int i = 0; i < count; i++) {
            const std::string id = ids ? ids[i] : "";
            // Entered already: in the table still, or pushed out by better ones since, in
            // which case it would not get in again either.
            if (!id.empty() && std::find(merged_ids, merged_ids + n, id) != merged_ids + n)
                continue;
            int place = make_room(merged, n, entries[i].score, merged_ids);
            if (place >= 0) {
                merged[place] = entries[i];
                merged_ids[place] = id;
                n += n < HIGH_SCORE_COUNT;
                rewritten = true;
            }
        }
        // None of them gets in: the file stays as it is, lines it cannot read included.
        if (!rewritten)
            return false;
        set_anonymous(merged, n);   // a short file, or none, fills up as a missing one reads
        for (int i = n; i < HIGH_SCORE_COUNT; i++)
            merged_ids[i].clear();
        text = file_text(merged);
        if (with_ids)
            text += ids_line(merged_ids);
        return true;
    };
    std::string saved;
    if (!ScoreFile::save(path, wait_ms, merge, saved, reason, files))
        return false;
    if (!rewritten) {
        // The table there now, as read() reads it.
        set_anonymous(merged);
        parse_into(merged, saved.data(), saved.size());
    }
    memcpy(saved_table, merged, sizeof merged);
    return true;
}

bool load_entries(const char *path, int wait_ms, HighScoreEntry *t, std::string *reason, ScoreFile::Files files)
{
    memset(t, 0, sizeof(HighScoreEntry) * HIGH_SCORE_COUNT);
    std::string data, why;
    bool missing = false;
    if (ScoreFile::read(path, wait_ms, data, &missing, &why, files)) {
        parse_into(t, data.data(), data.size());
        return true;
    }
    if (!missing) {
        if (reason)
            *reason = "cannot read " + std::string(path) + ": " + why;
        return false;
    }
    set_anonymous(t);
    return true;
}

std::string new_result_id()
{
    unsigned char bytes[16] = {};
    if (getentropy(bytes, sizeof bytes) != 0) {
        // No randomness to be had: the time, the process and a count tell this run's
        // results from every other's well enough.
        static unsigned counter = 0;
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        unsigned long long mix[2] = {static_cast<unsigned long long>(ts.tv_sec) * 1000000000ULL +
                                         static_cast<unsigned long long>(ts.tv_nsec),
                                     (static_cast<unsigned long long>(getpid()) << 32) | ++counter};
        memcpy(bytes, mix, sizeof bytes);
    }
    static const char HEX[] = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += HEX[b >> 4];
        id += HEX[b & 15];
    }
    return id;
}

bool parse_number(const std::string &text, int min, int &value)
{
    size_t p = !text.empty() && text[0] == '-' ? 1 : 0;
    if (p == text.size())
        return false;
    long long v = 0;
    for (size_t i = p; i < text.size(); i++) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (p)
        v = -v;
    if (v < min || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool valid_id(const std::string &id)
{
    return id.size() >= 16 && id.size() <= 64 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace ScoreTable
