#pragma once

#include <string>

#include "Formula.h"

namespace content {

// A formula tree written in TeX's notation, so that ParseTex reads it back into the same
// structure: the one-line notation's fractions, exponents, typed and growing parentheses,
// signs and decimal commas (a bank formula), or any tree ParseTex gives, element for element.
// Binary signs and relations are spaced for a reader ("3^{-4} - (\frac{1}{5})^{-2}"); a
// character whose class differs from the one TeX gives it stands in braces ("{+}").
// The TeX is GIFT's as it stands: inside \( … \) and $$ … $$ the reader takes = ~ # { } : as
// TeX's, so nothing in it is escaped; and it never holds "\)" or "$$".
std::string WriteTex(const Formula& formula);
std::string WriteTex(const Line& line);

}  // namespace content
