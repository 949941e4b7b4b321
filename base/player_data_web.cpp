// PlayerData in the browser: the player's small files are items of the site's storage
// (base/web_storage.h), named by their paths, so they outlast the page as the desktop's
// files outlast the process. The directory itself is one of the page's memory, and what
// other modules write there as files (the recorded games) is kept in the site's database
// (IndexedDB, through emscripten's IDBFS) from one visit to the next.
#include "base/player_data.h"

#include "base/web_storage.h"

#include <cstdlib>
#include <emscripten.h>
#include <sys/stat.h>

namespace {

// The directory becomes one kept in the site's database, and what an earlier visit kept
// there is read back, in the background: a game takes far longer than that before it
// writes or reads a recording, and a store asked for meanwhile follows the read. A store
// asked for while one runs follows it too. Where the browser keeps nothing for the site
// (site data blocked) or has no database, the directory stays the page's memory alone.
// Under node (the tests) there is no such database: the directory is the machine's.
EM_JS(void, bring_back_files, (const char *dir), {
    if (typeof IDBFS == "undefined" || typeof indexedDB == "undefined" || Module.glimpwatchKept)
        return;
    var path = UTF8ToString(dir);
    if (path.charAt(0) != "/")
        path = (FS.cwd() == "/" ? "" : FS.cwd()) + "/" + path;
    try {
        FS.mkdirTree(path);
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        console.warn("recorded games last as long as the page: " + e);
        return;
    }
    var kept = { busy: true, again: false };
    var done = function(error) {
        if (error)
            console.warn("recorded games are not kept: " + error);
        kept.busy = kept.again;
        if (kept.again) {
            kept.again = false;
            FS.syncfs(false, done);
        }
    };
    kept.store = function() {
        if (kept.busy) {
            kept.again = true;
            return;
        }
        kept.busy = true;
        FS.syncfs(false, done);
    };
    Module.glimpwatchKept = kept;
    FS.syncfs(true, done);
});

// Stores the directory as it is now.
EM_JS(void, store_files, (), {
    if (Module.glimpwatchKept)
        Module.glimpwatchKept.store();
});

} // namespace

namespace PlayerData {

// Apart from the data directory that the site packs (/glimpwatch), so that the player's
// files never mix with the game's own: glimpwatch-player below the working directory,
// the root of the page's files. A page has no environment of its own; the tests under
// node give each test one, whose XDG_DATA_HOME keeps its files apart from the others'.
std::string dir()
{
    const char *data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/glimpwatch";
    return "glimpwatch-player";
}

std::string path(const char *name) { return dir() + "/" + name; }

// The directory and its missing parents: where other modules write files.
bool make_dir()
{
    std::string path = dir();
    struct stat st;
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string part = path.substr(0, end);
        if (mkdir(part.c_str(), 0700) != 0 && !(stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
            return false;
        if (end == std::string::npos)
            return true;
    }
}

bool read(const char *name, std::string &text)
{
    if (!WebStorage::get(path(name), text))
        return false;
    if (text.size() > MAX_BYTES) {
        text.clear();
        return false;
    }
    return true;
}

bool write(const char *name, const std::string &text) { return WebStorage::set(path(name), text); }

void load_files() { bring_back_files(dir().c_str()); }
void keep_files() { store_files(); }

} // namespace PlayerData
