#pragma once

// The window text face both programs draw with (standing in for "MS Sans Serif").

#include <QFont>

namespace ui {

// The window face, sized in points at 96 DPI.
QFont WindowFont(double points, bool bold = false, bool italic = false);
// The standard dialog font every control without a font of its own uses.
QFont DialogFont();

// Makes an embedded window face (Liberation Sans, cut down) known to Qt, once, when first needed.
void RegisterWindowFont(bool bold, bool italic);

// Gives the font system an empty configuration, so that no system font is scanned at start-up:
// every face the program draws with is embedded. Call before the application object exists.
void UseEmbeddedFontsOnly();

}  // namespace ui
