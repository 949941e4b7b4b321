// Around the rules: what the field says besides a level's frame (the title's hint, a replay's
// label), and the frame a new game shows when it starts paused.
#include "game/game.h"
#include "game/recorder.h"
#include "game/watch.h"
#include "gui/gui.h"
#include "recording/recordings.h"
#include "tests/fake_gui.h"
#include "tests/unit/game_test_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class LabelsTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        ASSERT_EQ(system(("rm -rf '" + Recordings::dir() + "'").c_str()), 0);
    }

    static std::string label()
    {
        int baseline = 0;
        const char *text = Gui::field_label(&baseline);
        return text ? text : "";
    }

    // Where the first call that starts with `prefix` is in the calls so far; -1 when none.
    static long first_call(const std::string &prefix)
    {
        const std::vector<std::string> &calls = FakeGui::calls();
        for (size_t i = 0; i < calls.size(); i++)
            if (calls[i].compare(0, prefix.size(), prefix) == 0)
                return static_cast<long>(i);
        return -1;
    }
};

int label_changes = 0;
void count_label_change() { label_changes++; }

// The title names the New Game key as the back end shows it, under the logo; a label at the
// top of the field goes over it, and a game shows neither. The back end hears of each change
// once, to show it at once.
TEST_F(LabelsTest, TitleHintNamesTheBackEndsKeyAndGivesWayToALabelAndToAGame)
{
    label_changes = 0;
    Gui::on_label_change(count_label_change);
    int baseline = 0;
    ASSERT_NE(Gui::field_label(&baseline), nullptr) << "start-up shows the title without its hint";
    EXPECT_EQ(label(), "Game > New Game to play") << "no key reported: none named";
    EXPECT_GT(baseline, (Game::screen_size() + Gui::image_height(FakeGui::image("logo"))) / 2);
    Gui::menu_key_shown(DIALOG_NEW_GAME, "N");
    EXPECT_EQ(label(), "Game > New Game (N) to play");

    Gui::label_field("Replay 2x");
    Gui::label_field("Replay 2x");
    EXPECT_EQ(label(), "Replay 2x");
    EXPECT_EQ(label_changes, 1) << "told of a label that did not change";
    Gui::label_field(nullptr);
    EXPECT_EQ(label(), "Game > New Game (N) to play");

    Game::start(1);
    EXPECT_EQ(label(), "") << "a game played shows the title's hint";
    FakeGui::clear_calls();
    Game::show_title();
    EXPECT_EQ(label(), "Game > New Game (N) to play");
}

// A recording watched says what it is: its speed, its pause, or the attract game's way out;
// once it ends the title's hint is back.
TEST_F(LabelsTest, WatchedRecordingSaysReplayItsSpeedItsPauseOrDemo)
{
    Gui::dialog_confirmed(DIALOG_NEW_GAME, nullptr);
    for (int t = 0; t < 20; t++)
        Gui::timer_expired();
    Recorder::leave();
    Recording recording;
    std::string reason;
    ASSERT_TRUE(Recordings::read(Recorder::last_saved().c_str(), recording, &reason)) << reason;

    Watch::begin(recording, Watch::FROM_TABLE, "test");
    EXPECT_EQ(label(), "Replay 1x");
    struct Step {
        int key;
        const char *label;
    } steps[] = {{KEY_PLUS, "Replay 2x"},      {KEY_PLUS, "Replay 4x"}, {KEY_SPACE, "Replay paused (Space)"},
                 {KEY_MINUS, "Replay paused (Space)"}, {KEY_SPACE, "Replay 2x"}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.label);
        Gui::key_pressed(s.key);
        EXPECT_EQ(label(), s.label);
    }
    Gui::key_pressed(KEY_ESCAPE);
    EXPECT_EQ(label(), "Game > New Game to play");

    Watch::begin(recording, Watch::ATTRACT, "demo");
    EXPECT_EQ(label(), "Demo: click or press a key to play");
    Gui::key_pressed(KEY_OTHER);
    EXPECT_FALSE(Watch::active());
    EXPECT_EQ(label(), "Game > New Game to play");
}

// A new game that starts paused, with the pointer found away before it starts or just after
// (its dialog confirmed from the keyboard), draws its own first frame for the paused view:
// never the title or the field and score of the game before.
TEST_F(LabelsTest, NewGameStartedPausedDrawsItsOwnFirstFrameForThePausedView)
{
    Game::start(5);
    for (int t = 0; t < 3; t++)
        Gui::timer_expired();
    struct Case {
        const char *name;
        bool away_before;
    } cases[] = {{"found away, then started", true}, {"started, then found away", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Gui::pointer_entered();
        Gui::pointer_left();   // a dialog takes the pointer: where it goes is unknown
        FakeGui::clear_calls();
        if (c.away_before)
            Gui::pointer_found(0);
        Game::start(1);
        if (!c.away_before) {
            EXPECT_TRUE(FakeGui::timer_running()) << "started where the pointer was not known to be away";
            Gui::pointer_found(0);
        }
        EXPECT_FALSE(FakeGui::timer_running());
        long status = first_call("draw_text Glimp:0/");
        ASSERT_GE(status, 0) << "the new game drew no frame of its own";
        EXPECT_NE(FakeGui::calls()[static_cast<size_t>(status)].find("Level:1  Score:0"), std::string::npos);
        // Shown dimmed: presented under the view that was up, or drawn before it comes up.
        long shown = c.away_before ? first_call("present_canvas") : first_call("show_paused 1");
        EXPECT_GT(shown, status) << "the view shows the frame before";
        for (const std::string &call : FakeGui::calls())
            EXPECT_EQ(call.find("Level:5"), std::string::npos) << call;
    }
}

} // namespace
