#pragma once

#include <QString>

// Draws every formula of a list of TeX formulas (one a line, "%" comments) into one PNG.
int TexGallery(const QString& list, const QString& output, double scale);

// Sets each formula of the list with the program and with LuaLaTeX (unicode-math, the same
// faces, the same size) and prints how their ink compares; optionally writes both side by side,
// all of them or those numbered in `shown` ("1,5,20").
int AgainstTex(const QString& list, const QString& picture, const QString& shown);
