#include "Formula.h"

#include "text/Utf8.h"

namespace content {

Element Element::Char(char32_t character, Style style) {
  Element e;
  e.kind = ElementKind::Character;
  e.character = character;
  e.style = style;
  return e;
}

Element Element::Fraction(Line numerator, Line denominator) {
  Element e;
  e.kind = ElementKind::Fraction;
  e.first = std::move(numerator);
  e.second = std::move(denominator);
  return e;
}

Element Element::Exponent(Line script) {
  Element e;
  e.kind = ElementKind::Exponent;
  e.first = std::move(script);
  return e;
}

Element Element::Parens(Line content) {
  Element e;
  e.kind = ElementKind::Parens;
  e.first = std::move(content);
  return e;
}

namespace {

bool IsSingleCharacter(const Line& line) {
  return line.size() == 1 && line[0].kind == ElementKind::Character;
}

bool IsBinary(char32_t c) {
  return c == U'+' || c == kMinus || c == U'=' || c == U':';
}

std::string Linear(const Line& line);

// A part of a fraction or exponent, in brackets unless it is one run of digits and letters.
std::string Grouped(const Line& line) {
  bool simple = true;
  for (const Element& e : line) {
    if (e.kind != ElementKind::Character || IsBinary(e.character) || e.character == U'(' ||
        e.character == U',') {
      simple = false;
    }
  }
  return simple || IsSingleCharacter(line) ? Linear(line) : "(" + Linear(line) + ")";
}

std::string Linear(const Line& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const Element& e = line[i];
    switch (e.kind) {
      case ElementKind::Character: {
        const bool sign =
            e.character == kMinus &&
            (i == 0 || (line[i - 1].kind == ElementKind::Character &&
                        (line[i - 1].character == U'(' || line[i - 1].character == U'=')));
        if (IsBinary(e.character) && !sign) {
          out += " " + text::EncodeUtf8(e.character) + " ";
        } else {
          out += text::EncodeUtf8(e.character);
        }
        break;
      }
      case ElementKind::Fraction: {
        const bool mixed = i > 0 && line[i - 1].kind == ElementKind::Character &&
                           line[i - 1].style == Style::Number;
        out += (mixed ? " " : "") + Grouped(e.first) + "/" + Grouped(e.second);
        break;
      }
      case ElementKind::Exponent:
        out += "^" + Grouped(e.first);
        break;
      case ElementKind::Parens:
        out += "(" + Linear(e.first) + ")";
        break;
    }
  }
  return out;
}

}  // namespace

std::string LinearText(const Formula& formula) {
  return Linear(formula.line);
}

}  // namespace content
