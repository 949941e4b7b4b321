// The entry point of the browser build: the page's sound player, the player's recorded
// games brought back from the browser, then the game, whose start-up ends by handing the
// page its event loop (main returns, the program lives on).
#include "base/player_data.h"
#include "game/entry.h"
#include "game/session.h"
#include "sound/sound.h"
#include "sound/web/web_player.h"

#include <emscripten.h>

#include <string>

int main(int argc, char **argv)
{
    Sound::install(WebPlayer::player());
    PlayerData::load_files();
    run_glimpwatch(argc, argv);
}

// What the page asks of the game's recordings (gui/web/page.js).
extern "C" {

// Watches the recording in the page's file at path: null when it plays, else the reason it
// cannot, kept until the next call.
EMSCRIPTEN_KEEPALIVE const char *glimpwatch_watch_recording(const char *path)
{
    static std::string reason;
    reason.clear();
    return Session::watch_recording(path, &reason) ? nullptr : reason.c_str();
}

// The page's file of a recording to share (Session::recording_path); empty for none. Kept
// until the next call.
EMSCRIPTEN_KEEPALIVE const char *glimpwatch_recording_path(int choice)
{
    static std::string path;
    path = Session::recording_path(choice);
    return path.c_str();
}

} // extern "C"
