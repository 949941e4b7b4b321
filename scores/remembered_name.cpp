// Player names: the name Enter Name offers, remembered in the player's data directory.
// Kept apart from the rules of names, which the score helper shares.
#include "scores/player_name.h"

#include "base/player_data.h"

#include <pwd.h>
#include <unistd.h>

namespace {

// The file in the player's data directory that holds the last name entered.
const char NAME_FILE[] = "name";

} // namespace

namespace PlayerName {

std::string initial()
{
    std::string text;
    if (PlayerData::read(NAME_FILE, text)) {
        std::string name = clean(text.c_str());
        if (!name.empty())
            return name;
    }
    const passwd *account = getpwuid(getuid());
    if (!account)
        return "";
    // The full name is the first field of the comment; the others are rooms and phones.
    if (account->pw_gecos) {
        std::string full = account->pw_gecos;
        std::string name = clean(full.substr(0, full.find(',')).c_str());
        if (!name.empty())
            return name;
    }
    return clean(account->pw_name);
}

void remember(const char *name)
{
    std::string kept = clean(name);
    if (!kept.empty())
        PlayerData::write(NAME_FILE, kept + "\n");
}

} // namespace PlayerName
