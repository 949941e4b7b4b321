// The program's entry point.
#include "base/data_dir.h"
#include "base/text.h"
#include "game/entry.h"
#include "sound/sdl/sdl_player.h"
#include "sound/sound.h"

int main(int argc, char **argv)
{
    // Translations from the locale directory and the SDL sound player are set up before the game
    // runs.
    Text::start(DataDir::locale());
    Sound::install(SdlPlayer::player());
    run_glimpwatch(argc, argv);
}
