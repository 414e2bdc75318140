#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Formula.h"

namespace content {

// A formula in TeX's math notation, as it stands between $$ and $$: \frac, ^ and _, \sqrt,
// \left \right, the signs and relations of school mathematics, Greek, the Russian school's
// function names, \text{…}, spaces and \begin{cases}. A comma between digits is a decimal comma.
// Anything else is refused: the error, in Russian, names it and its position (the n-th
// character, counted from 1), as in "неизвестная команда \fracc в позиции 3".
struct TexResult {
  Formula formula;
  std::string error;  // empty on success
  // The error without its position, and the character it names (counted from 0; 0 for an
  // empty formula), for a caller that tells the place in its own terms.
  std::string reason;
  std::size_t errorAt = 0;
  bool ok() const { return error.empty(); }
};

TexResult ParseTex(std::string_view tex);

// A list of formulas, one a line, as TeX reads a file: "%" starts a comment (but "\%" is a
// percent sign); blank lines are skipped. Each with its line number, counted from 1.
struct TexListEntry {
  int line;
  std::string tex;
};
std::vector<TexListEntry> SplitTexList(std::string_view list);

// What the TeX writer asks of the reader's tables, so that the two never disagree.
// The element a character typed as itself is read as (TeX's class with it); false for one that
// is not read that way.
bool TexPlainCharacter(char32_t c, Element& out);
// The command ParseTex reads as this character ("cdot" for ⋅, "{" for \{), the first of several;
// empty when there is none.
std::u32string_view TexSymbolName(char32_t c);
// Whether ParseTex reads \name as an operator with these limits (\sin, \lim).
bool TexOperatorKnown(std::u32string_view name, bool limits);

}  // namespace content
