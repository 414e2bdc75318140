/*
 * Builds formula elements through small factories and writes a finished element line out as one
 * line of plain text. The factories fill in the fields their kind uses and leave the others at the
 * defaults of Element, which the text writer later reads back by kind. Linear walks a line from
 * left to right and calls itself, directly or through Grouped, for nested lines, so the two are
 * mutually recursive. LinearText is the entry from outside and adds nothing of its own.
 */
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

// Differs from Char only in the atom class, which Char leaves at Ord.
Element Element::Symbol(char32_t character, Style style, Atom atom) {
  Element e = Char(character, style);
  e.atom = atom;
  return e;
}

Element Element::Scripts(Line nucleus, Line superscript, Line subscript) {
  Element e;
  e.kind = ElementKind::Scripts;
  e.first = std::move(nucleus);
  e.second = std::move(superscript);
  e.third = std::move(subscript);
  return e;
}

Element Element::Radical(Line radicand, Line degree) {
  Element e;
  e.kind = ElementKind::Radical;
  e.first = std::move(radicand);
  e.second = std::move(degree);
  return e;
}

// Keeps the Parens kind, so Linear handles both in one branch; a delimiter of 0 prints nothing on
// that side.
Element Element::Fenced(char32_t open, Line content, char32_t close) {
  Element e = Parens(std::move(content));
  e.open = open;
  e.close = close;
  e.atom = Atom::Inner;
  return e;
}

// Expects a non-empty name: Linear tells a named operator from a sign by whether text is empty,
// and an empty name would print the unset character 0.
Element Element::NamedOperator(std::u32string name, bool limits) {
  Element e;
  e.kind = ElementKind::Operator;
  e.text = std::move(name);
  e.style = Style::Upright;
  e.atom = Atom::Op;
  e.limits = limits;
  return e;
}

Element Element::SignOperator(char32_t sign, bool limits) {
  Element e;
  e.kind = ElementKind::Operator;
  e.character = sign;
  e.style = Style::Upright;
  e.atom = Atom::Op;
  e.limits = limits;
  return e;
}

Element Element::Spacing(int mu) {
  Element e;
  e.kind = ElementKind::Space;
  e.amount = mu;
  return e;
}

Element Element::Accented(char32_t accent, Line base) {
  Element e;
  e.kind = ElementKind::Accent;
  e.character = accent;
  e.first = std::move(base);
  return e;
}

Element Element::System(std::vector<std::vector<Line>> rows) {
  Element e;
  e.kind = ElementKind::Rows;
  e.rows = std::move(rows);
  e.atom = Atom::Inner;
  return e;
}

namespace {

bool IsSingleCharacter(const Line& line) {
  return line.size() == 1 && line[0].kind == ElementKind::Character;
}

// The colon counts here as a division sign, so "a:b" is spaced out and gets brackets inside a
// fraction.
bool IsBinary(char32_t c) {
  return c == U'+' || c == kMinus || c == U'=' || c == U':';
}

std::string Linear(const Line& line);

// A part of a fraction or exponent, in brackets unless it is one run of digits and letters.
std::string Grouped(const Line& line) {
  // An empty line stays simple and gives an empty string without brackets. A minus or a comma
  // clears the flag, so "−4" becomes "(−4)" while "12" stays "12".
  bool simple = true;
  for (const Element& e : line) {
    if (e.kind != ElementKind::Character || IsBinary(e.character) || e.character == U'(' ||
        e.character == U',') {
      simple = false;
    }
  }
  // A lone character goes without brackets even when the loop refused it, for instance a single
  // "+".
  return simple || IsSingleCharacter(line) ? Linear(line) : "(" + Linear(line) + ")";
}

std::string Linear(const Line& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const Element& e = line[i];
    switch (e.kind) {
      case ElementKind::Character: {
        // A minus is a sign at the start of the line or right after a typed "(" or "=", and is
        // then printed without spaces. After a digit, or after an element that is not a character,
        // it is a subtraction: "3 − 4".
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
        // A whole number before a fraction makes a mixed number, in either notation.
        const bool mixed = i > 0 && line[i - 1].kind == ElementKind::Character &&
                           line[i - 1].character >= U'0' && line[i - 1].character <= U'9';
        // Without the space, 2 followed by 1/3 would read as "21/3" instead of "2 1/3".
        out += (mixed ? " " : "") + Grouped(e.first) + "/" + Grouped(e.second);
        break;
      }
      case ElementKind::Exponent:
        out += "^" + Grouped(e.first);
        break;
      case ElementKind::Parens:
        out += (e.open ? text::EncodeUtf8(e.open) : "") + Linear(e.first) +
               (e.close ? text::EncodeUtf8(e.close) : "");
        break;
      case ElementKind::Scripts:
        out += Linear(e.first);
        // The subscript is written before the superscript although it is stored after it: "x_1^2".
        out += e.third.empty() ? "" : "_" + Grouped(e.third);
        out += e.second.empty() ? "" : "^" + Grouped(e.second);
        break;
      case ElementKind::Radical:
        // The degree stands before the sign, so a cube root of x + 1 gives "3√(x + 1)".
        out += (e.second.empty() ? "" : Grouped(e.second)) + "√" + Grouped(e.first);
        break;
      case ElementKind::Operator:
        if (e.text.empty()) {
          out += text::EncodeUtf8(e.character);
        } else {
          for (char32_t c : e.text) {
            out += text::EncodeUtf8(c);
          }
          // Keeps the name apart from its argument: "sin x".
          out += " ";
        }
        break;
      case ElementKind::Space:
        // The width is lost: a positive amount gives one space, zero or a negative one gives
        // nothing.
        out += e.amount > 0 ? " " : "";
        break;
      case ElementKind::Accent:
        // The mark follows its base because U+0305 and U+20D7 are combining characters, which
        // attach to the character before them.
        out += Grouped(e.first) + text::EncodeUtf8(e.character);
        break;
      case ElementKind::Rows:
        out += "{";
        // Rows are parted by "; " and cells are joined directly, giving "{x = 1; y = 2}".
        for (std::size_t r = 0; r < e.rows.size(); ++r) {
          out += r > 0 ? "; " : "";
          for (const Line& cell : e.rows[r]) {
            out += Linear(cell);
          }
        }
        out += "}";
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
