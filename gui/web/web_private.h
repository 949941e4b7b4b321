// WebGui: the browser back end's parts, for its units. The page (gui/web/page.js) does
// what the browser does: its window, menus and dialogs are HTML, its canvas a 2D canvas.
#pragma once

#include "gui/gui.h"

struct Painter;

// A picture as the page keeps it: its number there and its size.
struct Image {
    int picture;
    int width;
    int height;
};

// A cursor as the page keeps it: its number there.
struct PointerCursor {
    int cursor;
};

namespace CanvasPainter {

// The painter of the page's canvas.
const Painter *painter();

} // namespace CanvasPainter

namespace WebGui {

void install(const GuiMethods **out);
// The page's shortcut of a menu entry (a dialog id, Gui::SOUND_ITEM or FULL_SCREEN_ITEM) as
// its menu shows it: "N" for New Game; empty for none. The page's keys are its own, not
// the desktop's Gui::menu_keys: a browser keeps Ctrl+N, Ctrl+W, Ctrl+Q... for itself.
// Valid until the next call.
const char *shortcut(int id);

} // namespace WebGui
