#pragma once

namespace forms {

// Makes an embedded window face (Liberation Sans, cut down) known to Qt, once, when first needed.
void RegisterWindowFont(bool bold, bool italic);

// Gives the font system an empty configuration, so that no system font is scanned at start-up:
// every face the program draws with is embedded. Call before the application object exists.
void UseEmbeddedFontsOnly();

}  // namespace forms
