// Player names: cleaning, checking, fitting and display width.
#include "scores/player_name.h"

#include "base/char_class.h"
#include "scores/score_table.h"

#include <cstring>

namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// What a name may hold: no controls (a newline or an escape would break the table's lines
// or a terminal that shows it), no format or separator characters (a right-to-left
// override would show the rest of the row backwards, a line separator a row of its own),
// and no invisible characters (a combining grapheme joiner after "Keeper" shows exactly as
// "Keeper", a Hangul filler as a blank name).
bool name_holds(char32_t code)
{
    return !CharClass::control(code) && !CharClass::format_or_separator(code) && !CharClass::invisible(code);
}

// The bytes of the space character that name ends with, or 0: a space at the end of a name
// shows as nothing.
std::size_t trailing_space(const std::string &name)
{
    std::size_t start = name.size();
    while (start > 0 && continuation(static_cast<unsigned char>(name[start - 1])))
        start--;
    if (start == 0)
        return 0;
    start--;
    char32_t code = 0;
    std::size_t bytes = 0;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(name.data()) + start;
    return CharClass::decode(p, name.size() - start, &code, &bytes) && start + bytes == name.size() &&
                   CharClass::space(code)
               ? bytes
               : 0;
}

// Appends to name the characters of text[0, length) that a name holds, up to the first
// one that would take it past room bytes; bytes that are not UTF-8 are dropped.
void append_kept(std::string &name, const char *text, std::size_t length, std::size_t room)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (length > 0) {
        char32_t code = 0;
        std::size_t bytes = 1;
        if (CharClass::decode(p, length, &code, &bytes) && name_holds(code)) {
            if (name.size() + bytes > room)
                break;
            name.append(reinterpret_cast<const char *>(p), bytes);
        }
        p += bytes;
        length -= bytes;
    }
}

} // namespace

namespace PlayerName {

std::string clean(const char *typed)
{
    std::string name;
    if (!typed)
        return name;
    const char *newline = strchr(typed, '\n');
    append_kept(name, typed, newline ? static_cast<std::size_t>(newline - typed) : strlen(typed),
                static_cast<std::size_t>(HIGH_SCORE_NAME_MAX));
    // The file pads names with blanks, so blanks at the end could not be told from the
    // padding when the table is read back, and other spaces there could not be seen: they
    // go now.
    while (std::size_t bytes = trailing_space(name))
        name.resize(name.size() - bytes);
    return name;
}

std::string table_name(const char *typed)
{
    std::string name = clean(typed);
    bool blank = true;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(name.data());
    for (std::size_t i = 0; i < name.size() && blank;) {
        char32_t code = 0;
        std::size_t bytes = 1;
        blank = CharClass::decode(p + i, name.size() - i, &code, &bytes) && CharClass::space(code);
        i += bytes;
    }
    return blank ? std::string(ScoreTable::ANONYMOUS) : name;
}

std::string entry_text(const char *offered, std::size_t length, std::size_t room)
{
    std::string taken;
    if (offered)
        append_kept(taken, offered, length, room);
    return taken;
}

bool check(const std::string &name, std::string *reason)
{
    auto refuse = [&](const char *why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (name.size() > static_cast<std::size_t>(HIGH_SCORE_NAME_MAX))
        return refuse("the name is longer than 20 bytes");
    const unsigned char *p = reinterpret_cast<const unsigned char *>(name.data());
    for (std::size_t i = 0; i < name.size();) {
        char32_t code = 0;
        std::size_t bytes = 1;
        if (!CharClass::decode(p + i, name.size() - i, &code, &bytes))
            return refuse("the name is not valid UTF-8");
        if (CharClass::control(code))
            return refuse("the name holds a control character");
        if (CharClass::format_or_separator(code))
            return refuse("the name holds a format or separator character");
        if (CharClass::invisible(code))
            return refuse("the name holds an invisible character");
        i += bytes;
    }
    return true;
}

std::size_t fitting_length(const char *text, std::size_t length, std::size_t room)
{
    std::size_t used = 0;
    while (used < length) {
        std::size_t bytes = 1;
        while (used + bytes < length && continuation(static_cast<unsigned char>(text[used + bytes])))
            bytes++;
        if (used + bytes > room)
            break;
        used += bytes;
    }
    return used;
}

int display_width(const char *text) { return text ? CharClass::text_width(text, strlen(text)) : 0; }

} // namespace PlayerName
