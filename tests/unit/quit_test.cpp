// Quitting with a result that could not be saved: the result was dropped without a word and
// the game ended with status 0. The Quit Game dialog says below its question that a result
// waits and where it is kept, and the quit fails with one line on stderr.
#include "gui/gui.h"
#include "tests/unit/game_test_fixture.h"
#include "tests/unit/score_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class QuitTest : public GameFixture {};

TEST_F(QuitTest, AResultNotSavedIsSaidInTheQuitDialogAndTheQuitFails)
{
    const std::string waiting = std::string(getenv("XDG_DATA_HOME")) + "/glimpwatch/scores-to-save";
    // Nothing waits: the dialog keeps its question, untouched.
    Gui::menu_entry_chosen(DIALOG_QUIT);
    EXPECT_EQ(FakeGui::dialog_text(DIALOG_QUIT), "");

    // A table in a directory that is not there takes no save.
    std::string missing = score_path + "-missing/glimpwatch.scores";
    HighScores::set_path_for_tests(missing.c_str());
    testing::internal::CaptureStderr();
    Game::set_score_for_tests(40);
    Game::add_high_score("Waiting");
    testing::internal::GetCapturedStderr();
    Gui::menu_entry_chosen(DIALOG_QUIT);
    EXPECT_EQ(FakeGui::dialog_text(DIALOG_QUIT),
              "Quit Game?\n\nA result is waiting to be saved, kept in\n" + waiting + ".");
    EXPECT_EXIT(Game::quit(), ::testing::ExitedWithCode(1),
                "^glimpwatch: 1 result not saved \\(cannot make the lock file: No such file or directory\\); "
                "kept in .*/glimpwatch/scores-to-save to be saved at the next start\n$");

    // Saved at last: the dialog is the question alone again, and the quit succeeds.
    HighScores::set_path_for_tests(score_path.c_str());
    HighScores::write();
    Gui::menu_entry_chosen(DIALOG_QUIT);
    EXPECT_EQ(FakeGui::dialog_text(DIALOG_QUIT), "Quit Game?");
    EXPECT_EQ(ScoreFiles::read_text(waiting), "");
    EXPECT_EXIT(Game::quit(), ::testing::ExitedWithCode(0), "^$");
}

} // namespace
