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
  Upright,   // a TeX formula's upright letters, digits and signs: the math face
  Italic,    // a TeX formula's letters and lower-case Greek: the math face's italic
  Text,      // \text{…} and operator names' letters: upright, a text face with Cyrillic
};

// How TeX spaces an atom against its neighbours.
enum class Atom { Ord, Op, Bin, Rel, Open, Close, Punct, Inner };

// Which of TeX's styles a fraction forces: \dfrac display, \tfrac text, \frac the line's.
enum class FractionStyle { Auto, Display, Text };

enum class ElementKind {
  Character,
  Fraction,  // first: numerator, second: denominator
  Exponent,  // first: the raised line; applies to what stands before it
  Parens,    // first: the content of growing parentheses; open and close the delimiters
  // The kinds below are read from TeX's notation.
  Scripts,   // first: the nucleus; second: superscript; third: subscript (empty when absent)
  Radical,   // first: the radicand; second: the degree, empty for a square root
  Operator,  // text: an upright name (sin, lim) or character: a sign (∫); limits below or not
  Space,     // amount: a space in eighteenths of an em (TeX's mu), negative to go back
  Accent,    // first: the base; character: U+0305 a bar over it, U+20D7 an arrow
  Rows,      // rows: a system's lines, each cells of columns; opened with a brace
};

struct Element;
using Line = std::vector<Element>;

struct Element {
  ElementKind kind = ElementKind::Character;
  char32_t character = 0;  // Character, Operator, Accent
  Style style = Style::Number;
  Atom atom = Atom::Ord;  // Character and Operator, as TeX's spacing sees them
  Line first;
  Line second;
  Line third;
  std::u32string text;   // Operator names
  char32_t open = U'(';  // Parens; 0 for none (\left.)
  char32_t close = U')';
  int amount = 0;       // Space
  bool limits = false;  // Operator: limits below and above in display style
  FractionStyle fractionStyle = FractionStyle::Auto;
  std::vector<std::vector<Line>> rows;  // Rows

  static Element Char(char32_t character, Style style);
  static Element Fraction(Line numerator, Line denominator);
  static Element Exponent(Line script);
  static Element Parens(Line content);
  // A character of a TeX formula with its atom class.
  static Element Symbol(char32_t character, Style style, Atom atom);
  static Element Scripts(Line nucleus, Line superscript, Line subscript);
  static Element Radical(Line radicand, Line degree);
  static Element Fenced(char32_t open, Line content, char32_t close);
  static Element NamedOperator(std::u32string name, bool limits);
  static Element SignOperator(char32_t sign, bool limits);
  static Element Spacing(int mu);
  static Element Accented(char32_t accent, Line base);
  static Element System(std::vector<std::vector<Line>> rows);

  friend bool operator==(const Element&, const Element&) = default;
};

inline constexpr char32_t kMinus = U'\u2212';
inline constexpr char32_t kOmega = U'\u03A9';

// One formula: its element line and the notation it was written in, the one-line notation of
// the built-in bank or TeX's.
struct Formula {
  Line line;
  std::string notation;
  bool tex = false;  // read from TeX's notation, and so set by TeX's rules
};

// The formula in a readable linear form, for screen readers: "3^(−4) − (1/5)^(−2)".
std::string LinearText(const Formula& formula);

}  // namespace content
