#include "TexWriter.h"

#include <array>
#include <utility>
#include <vector>

#include "TexNotation.h"
#include "text/Utf8.h"

namespace content {

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether `out` ends with a command of letters (\frac, \Omega), which a letter after it would
// lengthen.
bool EndsWithLetterCommand(const std::string& out) {
  std::size_t k = out.size();
  while (k > 0 && IsAsciiLetter(out[k - 1])) {
    --k;
  }
  if (k == out.size()) {
    return false;
  }
  std::size_t backslashes = 0;
  while (k > backslashes && out[k - 1 - backslashes] == '\\') {
    ++backslashes;
  }
  return backslashes % 2 == 1;
}

// Appends a piece, with a space where a letter would run into the command before it.
void Put(std::string& out, std::string_view piece) {
  if (!piece.empty() && IsAsciiLetter(piece.front()) && EndsWithLetterCommand(out)) {
    out += ' ';
  }
  out += piece;
}

// The styles of a tree ParseTex gave: only there do the characters' classes say anything. The
// one-line notation keeps none, and TeX gives its signs their own.
bool IsTexStyle(Style style) {
  return style == Style::Upright || style == Style::Italic || style == Style::Text;
}

// The class an element is spaced by: its own in a TeX tree, TeX's for a bank character.
Atom ClassOf(const Element& e) {
  if (e.kind == ElementKind::Operator) {
    return Atom::Op;
  }
  if (e.kind != ElementKind::Character) {
    return Atom::Ord;
  }
  if (IsTexStyle(e.style)) {
    return e.atom;
  }
  switch (e.character) {
    case U'+':
    case kMinus:
      return Atom::Bin;
    case U'=':
    case U':':
      return Atom::Rel;
    case U'(':
      return Atom::Open;
    case U')':
      return Atom::Close;
    default:
      return Atom::Ord;
  }
}

// Whether the element at `i` is a binary sign or a relation, written with a space either side;
// a sign at the start or after another sign, a relation or an opening is a sign of its number.
bool Spaced(const Line& line, std::size_t i) {
  const Atom atom = ClassOf(line[i]);
  if (atom == Atom::Rel) {
    return true;
  }
  if (atom != Atom::Bin || i == 0) {
    return false;
  }
  const Atom before = ClassOf(line[i - 1]);
  return before != Atom::Bin && before != Atom::Op && before != Atom::Rel && before != Atom::Open &&
         before != Atom::Punct;
}

std::string Write(const Line& line);

// A script or a command's argument: one letter or digit as it is, anything else in braces.
std::string Argument(const Line& line) {
  const std::string written = Write(line);
  if (line.size() == 1 && line[0].kind == ElementKind::Character && written.size() == 1 &&
      (IsAsciiLetter(written[0]) || IsAsciiDigit(written[0]))) {
    return written;
  }
  return "{" + written + "}";
}

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    text::AppendUtf8(out, c);
  }
  return out;
}

// The text of \text{…} or \operatorname{…}: a closing brace in it written as "{}", which TeX's
// reader takes as one (an opening brace it never keeps).
std::string RawText(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c == U'}') {
      out += "{}";
    } else {
      text::AppendUtf8(out, c);
    }
  }
  return out;
}

// A character other than a comma or a \text{…} letter: as it is typed, or its command; in
// braces where TeX would give it another class than the tree's ordinary one.
std::string Character(const Element& e) {
  std::string written;
  Element plain;
  if (e.character == kMinus) {
    written = "-";
  } else if (e.character == U'∗') {
    written = "*";
  } else if (e.character < 0x80 && TexPlainCharacter(e.character, plain)) {
    written = std::string(1, static_cast<char>(e.character));
  } else if (const std::size_t set = std::u32string_view(U"ℕℤℚℝ").find(e.character);
             set != std::u32string_view::npos) {
    written = std::string("\\mathbb{") + "NZQR"[set] + "}";
  } else if (const std::u32string_view name = TexSymbolName(e.character); !name.empty()) {
    written = "\\" + Utf8(name);
  } else {
    written = text::EncodeUtf8(e.character);  // no TeX for it: ParseTex will say so
  }
  if (IsTexStyle(e.style) && e.atom == Atom::Ord) {
    const TexResult read = ParseTex(written);
    if (read.ok() && read.formula.line.size() == 1 && read.formula.line[0].atom != Atom::Ord) {
      written = "{" + written + "}";
    }
  }
  return written;
}

// A comma: between digits TeX reads a decimal comma (ordinary, no space after it), elsewhere
// punctuation; braces make it the other where the tree says so. `next` is what follows it.
std::string Comma(const Line& line, std::size_t i, std::string_view next) {
  const Element& e = line[i];
  if (!IsTexStyle(e.style)) {
    return ",";
  }
  const bool afterDigit = i > 0 && line[i - 1].kind == ElementKind::Character &&
                          line[i - 1].character >= U'0' && line[i - 1].character <= U'9';
  const bool beforeNumber =
      !next.empty() && (IsAsciiDigit(next[0]) || next[0] == '(' || next.starts_with("\\overline"));
  const bool decimal = afterDigit && beforeNumber;
  if (e.atom == Atom::Ord) {
    return decimal ? "," : "{,}";
  }
  return decimal ? ",{}" : ",";
}

std::string Delimiter(char32_t c) {
  switch (c) {
    case 0:
      return ".";
    case U'{':
      return "\\{";
    case U'}':
      return "\\}";
    case U'‖':
      return "\\|";
    case U'⟨':
      return "\\langle";
    case U'⟩':
      return "\\rangle";
    default:
      return text::EncodeUtf8(c);
  }
}

std::string Space(int mu) {
  constexpr std::array<std::pair<int, const char*>, 6> kSpaces = {{
      {3, "\\,"},
      {4, "\\:"},
      {5, "\\;"},
      {-3, "\\!"},
      {18, "\\quad"},
      {36, "\\qquad"},
  }};
  for (const auto& [amount, command] : kSpaces) {
    if (amount == mu) {
      return command;
    }
  }
  return "";  // no command spaces so; ParseTex gives none other
}

std::string Scripts(const Element& e) {
  std::string out;
  if (e.first.size() == 1) {
    out = Write(e.first);
  } else if (!e.first.empty()) {
    out = "{" + Write(e.first) + "}";
  }
  // Primes first, as they are typed (f'), then the subscript, then the rest of the superscript.
  std::size_t primes = 0;
  while (primes < e.second.size() && e.second[primes].kind == ElementKind::Character &&
         e.second[primes].character == U'′') {
    ++primes;
  }
  out.append(primes, '\'');
  if (!e.third.empty()) {
    out += "_" + Argument(e.third);
  }
  if (primes < e.second.size()) {
    const Line rest(e.second.begin() + static_cast<std::ptrdiff_t>(primes), e.second.end());
    out += "^" + Argument(rest);
  } else if (e.second.empty() && e.third.empty()) {
    out += "^{}";  // scripts with nothing in them, as written
  }
  return out;
}

std::string Operator(const Element& e) {
  if (e.text.empty()) {
    switch (e.character) {
      case 0:
        return "\\operatorname{}";
      case U'∫':
        return "\\int";
      case U'∑':
        return "\\sum";
      case U'∏':
        return "\\prod";
      default:
        return text::EncodeUtf8(e.character);
    }
  }
  return TexOperatorKnown(e.text, e.limits) ? "\\" + Utf8(e.text)
                                            : "\\operatorname{" + RawText(e.text) + "}";
}

std::string Rows(const Element& e) {
  std::string out = "\\begin{cases}";
  for (std::size_t r = 0; r < e.rows.size(); ++r) {
    out += r > 0 ? " \\\\ " : "";
    for (std::size_t c = 0; c < e.rows[r].size(); ++c) {
      out += c > 0 ? " & " : "";
      Put(out, Write(e.rows[r][c]));
    }
  }
  Put(out, "\\end{cases}");
  return out;
}

// One element, except commas and the letters of \text{…}, which depend on their neighbours.
std::string Piece(const Element& e) {
  std::string out;
  switch (e.kind) {
    case ElementKind::Character:
      return Character(e);
    case ElementKind::Fraction:
      out = e.fractionStyle == FractionStyle::Display ? "\\dfrac"
            : e.fractionStyle == FractionStyle::Text  ? "\\tfrac"
                                                      : "\\frac";
      return out + "{" + Write(e.first) + "}{" + Write(e.second) + "}";
    case ElementKind::Exponent:
      return "^" + Argument(e.first);
    case ElementKind::Parens:
      out = "\\left" + Delimiter(e.open);
      Put(out, Write(e.first));
      Put(out, "\\right" + Delimiter(e.close));
      return out;
    case ElementKind::Scripts:
      return Scripts(e);
    case ElementKind::Radical:
      out = "\\sqrt";
      if (!e.second.empty()) {
        out += "[" + Write(e.second) + "]";
      }
      return out + "{" + Write(e.first) + "}";
    case ElementKind::Operator:
      return Operator(e);
    case ElementKind::Space:
      return Space(e.amount);
    case ElementKind::Accent:
      return (e.character == U'\u20D7' ? "\\vec{" : "\\overline{") + Write(e.first) + "}";
    case ElementKind::Rows:
      return Rows(e);
  }
  return out;
}

std::string Write(const Line& line) {
  const std::size_t n = line.size();
  std::vector<std::string> pieces(n);
  std::vector<bool> spaceBefore(n + 1, false);
  for (std::size_t i = 0; i < n; ++i) {
    if (Spaced(line, i)) {
      spaceBefore[i] = i > 0;
      spaceBefore[i + 1] = i + 1 < n;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Element& e = line[i];
    if (e.kind == ElementKind::Character && e.style == Style::Text) {
      // A run of \text{…} letters, written once, in the first one's place.
      if (i > 0 && line[i - 1].kind == ElementKind::Character && line[i - 1].style == Style::Text) {
        continue;
      }
      std::u32string words;
      for (std::size_t k = i;
           k < n && line[k].kind == ElementKind::Character && line[k].style == Style::Text; ++k) {
        words += line[k].character;
      }
      pieces[i] = "\\text{" + RawText(words) + "}";
    } else if (e.kind == ElementKind::Scripts && e.first.empty() && i > 0) {
      // Scripts on nothing after something: in braces, or they would go to what stands before.
      pieces[i] = "{" + Piece(e) + "}";
    } else if (!(e.kind == ElementKind::Character && e.character == U',')) {
      pieces[i] = Piece(e);
    }
  }
  // Commas last, from right to left, each seeing what follows it.
  for (std::size_t i = n; i-- > 0;) {
    if (line[i].kind == ElementKind::Character && line[i].character == U',' &&
        line[i].style != Style::Text) {
      pieces[i] = Comma(line, i, i + 1 >= n ? "" : spaceBefore[i + 1] ? " " : pieces[i + 1]);
    }
  }
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (spaceBefore[i]) {
      out += ' ';
    }
    Put(out, pieces[i]);
  }
  return out;
}

}  // namespace

std::string WriteTex(const Line& line) {
  return Write(line);
}

std::string WriteTex(const Formula& formula) {
  return Write(formula.line);
}

}  // namespace content
