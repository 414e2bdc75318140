#pragma once

#include <string>
#include <string_view>

#include "Formula.h"

namespace content {

// One-line formula notation:
//   {N / D}  fraction (the braces and the spaced slash are not drawn)
//   ^c ^{E}  exponent of one character or of several, applying to what stands before it
//   ⦅E⦆      growing parentheses; plain ( ) are typed ones of text height
//   −        the minus sign (U+2212), for signs and subtraction
struct ParseResult {
  Formula formula;
  std::string error;  // names the formula and the character position; empty on success
  bool ok() const { return error.empty(); }
};

ParseResult ParseFormula(std::string_view name, std::string_view notation);

}  // namespace content
