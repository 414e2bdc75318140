#pragma once

#include <string>
#include <vector>

namespace content {

// How a character is set: face and slant follow from it.
enum class Style {
  Number,    // digits, upright text face
  Variable,  // Latin letters, italic text face
  Function,  // typed ( ) , : upright text face
  Symbol,    // minus, plus, equals, symbol face
  Greek,     // capital omega, symbol face
  Fence,     // the parentheses of growing parentheses
};

enum class ElementKind {
  Character,
  Fraction,  // first: numerator, second: denominator
  Exponent,  // first: the raised line; applies to what stands before it
  Parens,    // first: the content of growing parentheses
};

struct Element;
using Line = std::vector<Element>;

struct Element {
  ElementKind kind = ElementKind::Character;
  char32_t character = 0;  // Character only
  Style style = Style::Number;
  Line first;
  Line second;

  static Element Char(char32_t character, Style style);
  static Element Fraction(Line numerator, Line denominator);
  static Element Exponent(Line script);
  static Element Parens(Line content);

  friend bool operator==(const Element&, const Element&) = default;
};

inline constexpr char32_t kMinus = U'\u2212';
inline constexpr char32_t kOmega = U'\u03A9';

// One formula: its element line and the one-line notation it was written in.
struct Formula {
  Line line;
  std::string notation;
};

// The formula in a readable linear form, for screen readers: "3^(−4) − (1/5)^(−2)".
std::string LinearText(const Formula& formula);

}  // namespace content
