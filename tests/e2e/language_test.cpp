// The game in the player's language: the menus and dialogs translated, right to left for
// Hebrew with the field not mirrored, and English exactly as ever where no language is chosen.
#include "tests/e2e/harness.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace e2e;

namespace {

constexpr int GAME_MENU = 0; // from the left
constexpr int INFO_MENU = 1;

// How many columns of the box hold a dark pixel: text drawn there.
int inked_columns(const Capture &c, int x, int y, int w, int h)
{
    int inked = 0;
    for (int i = x; i < x + w && i < c.width; i++)
        for (int j = y; j < y + h && j < c.height; j++) {
            Rgb p = c.at(i, j);
            if (p.r < 100 && p.g < 100 && p.b < 100) {
                inked++;
                break;
            }
        }
    return inked;
}

struct LanguageCase {
    const char *lang;       // LANG
    const char *language;   // LANGUAGE
    const char *title;      // the New Game dialog's title
    bool right_to_left;
};

// Each case opens New Game from the menu: its title is the translated one, both buttons lie
// inside the dialog, and the main button is the one at the language's start (the left in
// English, the right in Hebrew): choosing it starts a game. In Hebrew the menu bar is
// mirrored too, the Game menu at the right end.
TEST(Languages, NewGameDialogSpeaksThePlayersLanguageAndDirection)
{
    const LanguageCase cases[] = {
        {"C", "de", "New Game", false}, // the C locale reads no catalogue: English, as ever
        {"C.UTF-8", "de", "Neues Spiel", false},
        {"C.UTF-8", "fr", "Nouvelle partie", false},
        {"C.UTF-8", "zh_CN", "\xE6\x96\xB0\xE6\xB8\xB8\xE6\x88\x8F", false},              // 新游戏
        {"C.UTF-8", "he", "\xD7\x9E\xD7\xA9\xD7\x97\xD7\xA7 \xD7\x97\xD7\x93\xD7\xA9", true}, // משחק חדש
    };
    for (const LanguageCase &c : cases) {
        SCOPED_TRACE(std::string("LANG=") + c.lang + " LANGUAGE=" + c.language);
        Game game({}, 400, 1, {std::string("LANG=") + c.lang, std::string("LANGUAGE=") + c.language});
        ASSERT_TRUE(game.ok()) << game.error();
        wait_until([&] { return shows_logo(game.capture_canvas()); }, WINDOW_TIMEOUT_MS, 50);
        // The menu bar reads in the language's direction: the Game menu first. A choice that a
        // busy toolkit lost (the menu still open, or gone with no dialog) is made again.
        int menu = c.right_to_left ? INFO_MENU : GAME_MENU;
        WindowId dialog = game.choose(menu, 0);
        if (!dialog) {
            tap_key(XK_Escape);
            dialog = game.choose(menu, 0);
        }
        ASSERT_NE(dialog, 0u) << game.error();
        EXPECT_EQ(title_of(dialog), c.title);
        std::vector<Rect> buttons;
        wait_until([&] { return (buttons = game.dialog_buttons(dialog)).size() == 2; }, UI_TIMEOUT_MS, 100);
        ASSERT_EQ(buttons.size(), 2u);
        Rect d = window_rect(dialog);
        for (const Rect &b : buttons) {
            EXPECT_GE(b.x, d.x);
            EXPECT_LE(b.x + b.w, d.x + d.w);
        }
        save_artifact(test_artifact_name() + "-" + c.language + (c.lang[1] ? "" : "-C"), game.capture_window());
        ASSERT_TRUE(game.click_dialog_button(dialog, c.right_to_left ? 1 : 0));
        ASSERT_TRUE(game.wait_dialog_gone(dialog));
        game.move_to_canvas(200, 200);
        // In play the logo is gone and the status line is drawn along the field's bottom, from
        // its left end in every language.
        Capture canvas;
        bool playing = wait_until(
            [&] {
                canvas = game.capture_canvas();
                // The paused view dims the whole field: the line is measured once the game runs.
                return !shows_logo(canvas) && !shows_paused_view(canvas) &&
                       inked_columns(canvas, 0, canvas.height - 14, 60, 12) > 10;
            },
            UI_TIMEOUT_MS, 50);
        EXPECT_TRUE(playing) << "the main button did not start a game with its status line";
        save_artifact(test_artifact_name() + "-" + c.language + "-play" + (c.lang[1] ? "" : "-C"), canvas);
    }
}

// The status line of a game in play lies inside the smallest field in every language: its text
// starts at the field's left end and ends short of its right end (a line that ran off would ink
// the last columns), at a level with numbers of two digits.
TEST(Languages, StatusLineFitsTheFieldInEveryLanguage)
{
    for (const char *language : {"de", "fr", "es", "pt_BR", "ru", "zh_CN", "ja", "he"}) {
        SCOPED_TRACE(language);
        Game game({"-l", "20"}, 400, 1, {"LANG=C.UTF-8", std::string("LANGUAGE=") + language});
        ASSERT_TRUE(game.ok()) << game.error();
        game.move_to_canvas(200, 200);
        Capture canvas;
        Rect ink;
        bool shown = wait_until(
            [&] {
                canvas = game.capture_canvas();
                ink = non_white_box(canvas.crop(0, canvas.height - 20, canvas.width, 20));
                // The paused view dims the whole field: the line is measured once the game runs.
                return !shows_logo(canvas) && !shows_paused_view(canvas) &&
                       inked_columns(canvas, 0, canvas.height - 14, 60, 12) > 10;
            },
            UI_TIMEOUT_MS, 50);
        save_artifact(test_artifact_name(language), canvas);
        ASSERT_TRUE(shown) << "no status line";
        EXPECT_LE(ink.x, 6) << "the status line does not start at the field's left end";
        EXPECT_LT(ink.x + ink.w, canvas.width - 4) << "the status line runs off the field";
    }
}

} // namespace
