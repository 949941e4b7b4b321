// Text on the desktop: the C library's gettext, reading the catalogues installed with the game.
#include "base/text.h"

#include <clocale>
#include <cstring>
#include <libintl.h>
#include <string>

namespace Text {

void start(const char *locale_dir)
{
    setlocale(LC_ALL, "");
    bindtextdomain(DOMAIN, locale_dir);
    bind_textdomain_codeset(DOMAIN, "UTF-8");
    textdomain(DOMAIN);
}

const char *translate(const char *english)
{
    return english ? dgettext(DOMAIN, english) : nullptr;
}

const char *translate_in(const char *context, const char *english)
{
    if (!english)
        return nullptr;
    // A text with a context is kept in the catalogue as context, EOT, text.
    std::string key = std::string(context) + '\004' + english;
    const char *found = dgettext(DOMAIN, key.c_str());
    return found == key.c_str() ? english : found;
}

bool right_to_left()
{
    // Translators: "default:RTL" for a language written right to left, else "default:LTR".
    // Only these two are understood; the field itself is never mirrored.
    return strcmp(C_("text direction", "default:LTR"), "default:RTL") == 0;
}

} // namespace Text
