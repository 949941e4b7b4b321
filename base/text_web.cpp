// Text in the browser: the page holds the catalogue of the player's language (made from the
// same po/ files when the site is built) and gives each text once; it is kept from then on.
#include "base/text.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {
std::map<std::string, std::string> found; // every text looked up so far, by its key

EM_JS(char *, page_translation, (const char *key), {
    var text = typeof GlimpwatchPage !== 'undefined' ? GlimpwatchPage.translation(UTF8ToString(key)) : null;
    if (text === null)
        return 0;
    var size = lengthBytesUTF8(text) + 1;
    var block = _malloc(size);
    stringToUTF8(text, block, size);
    return block;
});

const char *look_up(const std::string &key, const char *english)
{
    auto at = found.find(key);
    if (at == found.end()) {
        char *text = page_translation(key.c_str());
        at = found.emplace(key, text ? text : english).first;
        free(text);
    }
    return at->second.c_str();
}
} // namespace

namespace Text {

void start(const char *) {}

const char *translate(const char *english) { return english ? look_up(english, english) : nullptr; }

const char *translate_in(const char *context, const char *english)
{
    return english ? look_up(std::string(context) + '\004' + english, english) : nullptr;
}

bool right_to_left() { return strcmp(C_("text direction", "default:LTR"), "default:RTL") == 0; }

} // namespace Text
