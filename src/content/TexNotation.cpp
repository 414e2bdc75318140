/*
 * Reads a formula in a subset of TeX into a line of Elements, by recursive descent over decoded
 * characters. ParseList reads up to the end its caller names, and on the way gives commands,
 * arguments and scripts to methods that call it back for nested content. They share one position
 * and one error: the first failure stops every loop, and Run then returns an empty line with the
 * message and its place. The tables of symbols, operators and spaces drive the parser and also
 * answer the lookups exported at the end.
 */
#include "TexNotation.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "text/Utf8.h"

namespace content {

namespace {

// One command and the character it sets. Several commands may share a character, and a search by
// character takes the first of them, so the order of the rows matters there.
struct SymbolEntry {
  std::u32string_view name;
  char32_t character;
  Style style;
  Atom atom;
};

// Commands that stand for one character, with TeX's class for each.
constexpr std::array kSymbols = {
    // Greek: lower case italic, upper case upright, as TeX sets them.
    SymbolEntry{U"alpha", U'α', Style::Italic, Atom::Ord},
    SymbolEntry{U"beta", U'β', Style::Italic, Atom::Ord},
    SymbolEntry{U"gamma", U'γ', Style::Italic, Atom::Ord},
    SymbolEntry{U"delta", U'δ', Style::Italic, Atom::Ord},
    SymbolEntry{U"epsilon", U'ϵ', Style::Italic, Atom::Ord},
    SymbolEntry{U"varepsilon", U'ε', Style::Italic, Atom::Ord},
    SymbolEntry{U"zeta", U'ζ', Style::Italic, Atom::Ord},
    SymbolEntry{U"eta", U'η', Style::Italic, Atom::Ord},
    SymbolEntry{U"theta", U'θ', Style::Italic, Atom::Ord},
    SymbolEntry{U"vartheta", U'ϑ', Style::Italic, Atom::Ord},
    SymbolEntry{U"iota", U'ι', Style::Italic, Atom::Ord},
    SymbolEntry{U"kappa", U'κ', Style::Italic, Atom::Ord},
    SymbolEntry{U"lambda", U'λ', Style::Italic, Atom::Ord},
    SymbolEntry{U"mu", U'μ', Style::Italic, Atom::Ord},
    SymbolEntry{U"nu", U'ν', Style::Italic, Atom::Ord},
    SymbolEntry{U"xi", U'ξ', Style::Italic, Atom::Ord},
    SymbolEntry{U"pi", U'π', Style::Italic, Atom::Ord},
    SymbolEntry{U"varpi", U'ϖ', Style::Italic, Atom::Ord},
    SymbolEntry{U"rho", U'ρ', Style::Italic, Atom::Ord},
    SymbolEntry{U"varrho", U'ϱ', Style::Italic, Atom::Ord},
    SymbolEntry{U"sigma", U'σ', Style::Italic, Atom::Ord},
    SymbolEntry{U"varsigma", U'ς', Style::Italic, Atom::Ord},
    SymbolEntry{U"tau", U'τ', Style::Italic, Atom::Ord},
    SymbolEntry{U"upsilon", U'υ', Style::Italic, Atom::Ord},
    SymbolEntry{U"phi", U'ϕ', Style::Italic, Atom::Ord},
    SymbolEntry{U"varphi", U'φ', Style::Italic, Atom::Ord},
    SymbolEntry{U"chi", U'χ', Style::Italic, Atom::Ord},
    SymbolEntry{U"psi", U'ψ', Style::Italic, Atom::Ord},
    SymbolEntry{U"omega", U'ω', Style::Italic, Atom::Ord},
    SymbolEntry{U"Gamma", U'Γ', Style::Upright, Atom::Ord},
    SymbolEntry{U"Delta", U'Δ', Style::Upright, Atom::Ord},
    SymbolEntry{U"Theta", U'Θ', Style::Upright, Atom::Ord},
    SymbolEntry{U"Lambda", U'Λ', Style::Upright, Atom::Ord},
    SymbolEntry{U"Xi", U'Ξ', Style::Upright, Atom::Ord},
    SymbolEntry{U"Pi", U'Π', Style::Upright, Atom::Ord},
    SymbolEntry{U"Sigma", U'Σ', Style::Upright, Atom::Ord},
    SymbolEntry{U"Upsilon", U'Υ', Style::Upright, Atom::Ord},
    SymbolEntry{U"Phi", U'Φ', Style::Upright, Atom::Ord},
    SymbolEntry{U"Psi", U'Ψ', Style::Upright, Atom::Ord},
    SymbolEntry{U"Omega", U'Ω', Style::Upright, Atom::Ord},
    // Binary signs.
    SymbolEntry{U"cdot", U'⋅', Style::Upright, Atom::Bin},
    SymbolEntry{U"times", U'×', Style::Upright, Atom::Bin},
    SymbolEntry{U"div", U'÷', Style::Upright, Atom::Bin},
    SymbolEntry{U"pm", U'±', Style::Upright, Atom::Bin},
    SymbolEntry{U"mp", U'∓', Style::Upright, Atom::Bin},
    SymbolEntry{U"cup", U'∪', Style::Upright, Atom::Bin},
    SymbolEntry{U"cap", U'∩', Style::Upright, Atom::Bin},
    SymbolEntry{U"circ", U'∘', Style::Upright, Atom::Bin},
    // Relations.
    SymbolEntry{U"ne", U'≠', Style::Upright, Atom::Rel},
    SymbolEntry{U"neq", U'≠', Style::Upright, Atom::Rel},
    SymbolEntry{U"le", U'≤', Style::Upright, Atom::Rel},
    SymbolEntry{U"leq", U'≤', Style::Upright, Atom::Rel},
    SymbolEntry{U"ge", U'≥', Style::Upright, Atom::Rel},
    SymbolEntry{U"geq", U'≥', Style::Upright, Atom::Rel},
    SymbolEntry{U"leqslant", U'⩽', Style::Upright, Atom::Rel},
    SymbolEntry{U"geqslant", U'⩾', Style::Upright, Atom::Rel},
    SymbolEntry{U"approx", U'≈', Style::Upright, Atom::Rel},
    SymbolEntry{U"equiv", U'≡', Style::Upright, Atom::Rel},
    SymbolEntry{U"sim", U'∼', Style::Upright, Atom::Rel},
    SymbolEntry{U"in", U'∈', Style::Upright, Atom::Rel},
    SymbolEntry{U"notin", U'∉', Style::Upright, Atom::Rel},
    SymbolEntry{U"subset", U'⊂', Style::Upright, Atom::Rel},
    SymbolEntry{U"perp", U'⊥', Style::Upright, Atom::Rel},
    SymbolEntry{U"parallel", U'∥', Style::Upright, Atom::Rel},
    SymbolEntry{U"Rightarrow", U'⇒', Style::Upright, Atom::Rel},
    SymbolEntry{U"Leftrightarrow", U'⇔', Style::Upright, Atom::Rel},
    SymbolEntry{U"to", U'→', Style::Upright, Atom::Rel},
    SymbolEntry{U"rightarrow", U'→', Style::Upright, Atom::Rel},
    // Ordinary symbols.
    SymbolEntry{U"emptyset", U'∅', Style::Upright, Atom::Ord},
    SymbolEntry{U"varnothing", U'∅', Style::Upright, Atom::Ord},
    SymbolEntry{U"infty", U'∞', Style::Upright, Atom::Ord},
    SymbolEntry{U"angle", U'∠', Style::Upright, Atom::Ord},
    SymbolEntry{U"triangle", U'△', Style::Upright, Atom::Ord},
    SymbolEntry{U"prime", U'′', Style::Upright, Atom::Ord},
    SymbolEntry{U"ldots", U'…', Style::Upright, Atom::Inner},
    SymbolEntry{U"%", U'%', Style::Upright, Atom::Ord},
    SymbolEntry{U"|", U'‖', Style::Upright, Atom::Ord},
    SymbolEntry{U"{", U'{', Style::Upright, Atom::Open},
    SymbolEntry{U"}", U'}', Style::Upright, Atom::Close},
};

// Operators set as words, in contrast to the signs of \sum and \int, which Command builds itself.
struct OperatorEntry {
  std::u32string_view name;
  bool limits;  // in display style, limits below and above
};

// The function names of school mathematics, Russian ones (tg, ctg, arctg) among them.
constexpr std::array kOperators = {
    OperatorEntry{U"sin", false},    OperatorEntry{U"cos", false},
    OperatorEntry{U"tg", false},     OperatorEntry{U"ctg", false},
    OperatorEntry{U"tan", false},    OperatorEntry{U"cot", false},
    OperatorEntry{U"arcsin", false}, OperatorEntry{U"arccos", false},
    OperatorEntry{U"arctg", false},  OperatorEntry{U"arcctg", false},
    OperatorEntry{U"log", false},    OperatorEntry{U"lg", false},
    OperatorEntry{U"ln", false},     OperatorEntry{U"exp", false},
    OperatorEntry{U"lim", true},     OperatorEntry{U"max", true},
    OperatorEntry{U"min", true},
};

struct SpaceEntry {
  std::u32string_view name;
  int mu;
};

// In TeX's math units, 18 to the em: \quad is one em, and \! takes back what \, gives.
constexpr std::array kSpaces = {
    SpaceEntry{U",", 3},  SpaceEntry{U":", 4},     SpaceEntry{U">", 4},      SpaceEntry{U";", 5},
    SpaceEntry{U"!", -3}, SpaceEntry{U"quad", 18}, SpaceEntry{U"qquad", 36},
};

// The characters typed as themselves, with TeX's class for each.
bool PlainCharacter(char32_t c, Element& out) {
  // Returns false and leaves out untouched for a character it does not know, so that the caller
  // can word the error for its own place.
  if (c >= U'0' && c <= U'9') {
    out = Element::Symbol(c, Style::Upright, Atom::Ord);
  } else if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
    out = Element::Symbol(c, Style::Italic, Atom::Ord);
  } else if (c == U'+' || c == U'*') {
    // The typed asterisk is replaced by the mathematical one, as the middle dot and the hyphen
    // below are by the signs the commands use. The tree thus holds one character for each sign,
    // however it was typed.
    out = Element::Symbol(c == U'*' ? U'∗' : c, Style::Upright, Atom::Bin);
  } else if (c == U'\u00B7') {
    out = Element::Symbol(U'⋅', Style::Upright, Atom::Bin);
  } else if (c == U'-' || c == kMinus) {
    out = Element::Symbol(kMinus, Style::Upright, Atom::Bin);
  } else if (c == U'=' || c == U'<' || c == U'>' || c == U':') {
    out = Element::Symbol(c, Style::Upright, Atom::Rel);
  } else if (c == U'(' || c == U'[') {
    out = Element::Symbol(c, Style::Upright, Atom::Open);
  } else if (c == U')' || c == U']' || c == U'!' || c == U'?') {
    out = Element::Symbol(c, Style::Upright, Atom::Close);
  } else if (c == U',' || c == U';') {
    out = Element::Symbol(c, Style::Upright, Atom::Punct);
  } else if (c == U'|' || c == U'/' || c == U'.') {
    // A bare bar is ordinary because nothing tells an opening one from a closing one; \left| and
    // \right| do tell them apart.
    out = Element::Symbol(c, Style::Upright, Atom::Ord);
  } else {
    // Signs typed as Unicode characters are read as their commands are.
    const auto found = std::find_if(kSymbols.begin(), kSymbols.end(), [c](const SymbolEntry& s) {
      // The one-character names, \% \| \{ and \}, are left out: those characters are accepted only
      // with their backslash. For a character with two commands, such as ≠, the first row serves,
      // and the rows agree on style and class.
      return s.character == c && s.name.size() > 1;
    });
    if (found == kSymbols.end()) {
      return false;
    }
    out = Element::Symbol(c, found->style, found->atom);
  }
  return true;
}

bool IsDigit(const Element& e) {
  return e.kind == ElementKind::Character && e.character >= U'0' && e.character <= U'9';
}

bool IsLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// False for an empty line, so AttachPrime has to ask about an empty superscript separately.
bool AllPrimes(const Line& line) {
  return !line.empty() && std::all_of(line.begin(), line.end(), [](const Element& e) {
    return e.kind == ElementKind::Character && e.character == U'′';
  });
}

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    text::AppendUtf8(out, c);
  }
  return out;
}

// One parser reads one text: position, depth and error are not reset, so Run is to be called once.
// The methods named for a command start with the position already past its backslash and name, and
// take `at`, the place of the backslash, only for messages.
class TexParser {
 public:
  // Decoded up front so that positions count characters, not bytes: in a text with Cyrillic words
  // the two would differ.
  explicit TexParser(std::string_view tex) : text_(text::DecodeUtf8(tex)) {}

  TexResult Run() {
    TexResult result;
    result.formula.notation = Utf8(text_);
    result.formula.tex = true;
    result.formula.line = ParseList(End::Top);
    // Spaces alone, or "{}", also come out as an empty line and are refused. This error has no
    // position in its text, and errorAt stays 0.
    if (error_.empty() && result.formula.line.empty()) {
      error_ = reason_ = "пустая формула";
    }
    result.error = error_;
    result.reason = reason_;
    result.errorAt = errorAt_;
    // What was read before the error is dropped, so a failed result carries no partial formula.
    if (!result.ok()) {
      result.formula.line.clear();
    }
    return result;
  }

 private:
  // What ends a list: the text, a closing brace, \right, a cell of a system, an optional ].
  enum class End { Top, Group, Right, Cell, Optional };

  bool AtEnd() const { return pos_ >= text_.size(); }
  // Zero past the end, which matches no sign of the syntax, so callers may look ahead without
  // checking the length first.
  char32_t Peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : 0;
  }
  bool Failed() const { return !error_.empty(); }

  // Only the first error is kept, as later ones may merely follow from it. `at` counts from 0 and
  // the message from 1: at 4 reads "в позиции 5".
  void Fail(const std::string& what, std::size_t at) {
    if (error_.empty()) {
      error_ = what + " в позиции " + std::to_string(at + 1);
      reason_ = what;
      errorAt_ = at;
    }
  }

  void SkipSpaces() {
    while (!AtEnd() && (Peek() == U' ' || Peek() == U'\t' || Peek() == U'\n' || Peek() == U'\r')) {
      ++pos_;
    }
  }

  // A command's name after its backslash: letters, or one other character.
  std::u32string ReadName() {
    std::u32string name;
    if (AtEnd()) {
      return name;
    }
    // One character makes the whole name, so "\,x" is the space \, and then x. Letters run on as
    // far as they go: "\frac12" gives frac and leaves 12. The name is empty only when the text
    // ends after the backslash.
    if (!IsLetter(Peek())) {
      name += Peek();
      ++pos_;
      return name;
    }
    while (!AtEnd() && IsLetter(Peek())) {
      name += Peek();
      ++pos_;
    }
    return name;
  }

  // Whether the text at the position is the command `\name` (not a longer one).
  bool AtCommand(std::u32string_view name) const {
    // The backslash is tested first, which also keeps pos_ + 1 within what compare accepts.
    if (Peek() != U'\\' || text_.compare(pos_ + 1, name.size(), name) != 0) {
      return false;
    }
    // A letter right after the name means a longer command: \rightarrow is not \right, so it does
    // not close a \left.
    const std::size_t after = pos_ + 1 + name.size();
    return after >= text_.size() || !IsLetter(name.back()) || !IsLetter(text_[after]);
  }

  // Lists nest no deeper than this, so that no input runs the parser (or the layout after it)
  // out of stack.
  static constexpr int kMaxDepth = 64;

  // Reads elements up to the given end. A closing } or ] is consumed here, but &, \\, \end and
  // \right are left in place, because Cases and Command must see which one stopped the list.
  Line ParseList(End end) {
    Line line;
    line.reserve(8);
    // Argument counts too, so a braced argument costs two levels and the top list one: 31 nested
    // \sqrt{ reach depth 63, and the 32nd goes over the limit at its brace. The counter is raised
    // before the guard below is made, so the guard undoes it on this failure as well.
    if (++depth_ > kMaxDepth) {
      Fail("вложенность глубже " + std::to_string(kMaxDepth), pos_ == 0 ? 0 : pos_ - 1);
    }
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{depth_};
    while (!Failed()) {
      SkipSpaces();
      // Only the top list may end with the text. The others report the place of what was left
      // open, which is of more use than the end of the formula.
      if (AtEnd()) {
        if (end == End::Group) {
          Fail("не хватает }", groupStart_);
        } else if (end == End::Right) {
          Fail("\\left без \\right", leftStart_);
        } else if (end == End::Cell) {
          Fail("\\begin{cases} без \\end{cases}", casesStart_);
        } else if (end == End::Optional) {
          Fail("не хватает ] после \\sqrt[", groupStart_);
        }
        return line;
      }
      const std::size_t at = pos_;
      const char32_t c = Peek();
      if (c == U'}') {
        if (end == End::Group) {
          ++pos_;
          return line;
        }
        // No return is needed after a failure in these branches: the loop's condition ends it.
        Fail("лишняя }", at);
      } else if (c == U']' && end == End::Optional) {
        // Only a list opened by \sqrt[ ends here; anywhere else ] is a plain closing bracket.
        ++pos_;
        return line;
      } else if (c == U'&' || (c == U'\\' && Peek(1) == U'\\') || AtCommand(U"end")) {
        if (end == End::Cell) {
          return line;
        }
        Fail(c == U'&'                        ? "знак & вне системы"
             : c == U'\\' && Peek(1) == U'\\' ? "перенос \\\\ вне системы"
                                              : "\\end без \\begin",
             at);
      } else if (AtCommand(U"right")) {
        if (end == End::Right) {
          return line;
        }
        Fail("\\right без \\left", at);
      } else if (c == U'^' || c == U'_') {
        ++pos_;
        AttachScript(line, c == U'^', at);
      } else if (c == U'\'') {
        ++pos_;
        AttachPrime(line, at);
      } else if (c == U'{') {
        ++pos_;
        // The outer brace's place is put back after the inner group, so "{a{b}c" reports position
        // 1, not the brace that was closed.
        const std::size_t outer = groupStart_;
        groupStart_ = at;
        Line group = ParseList(End::Group);
        groupStart_ = outer;
        // A group is an ordinary atom: {,} is a comma with no space after it.
        if (group.size() == 1 && group[0].kind == ElementKind::Character) {
          group[0].atom = Atom::Ord;
        }
        // The group's elements join the surrounding line and leave no node of their own, so a
        // script written after {ab} takes b as its base.
        line.insert(line.end(), std::make_move_iterator(group.begin()),
                    std::make_move_iterator(group.end()));
      } else if (c == U'\\') {
        ++pos_;
        Command(line, at);
      } else if (c == U',') {
        ++pos_;
        // After a digit and before a digit or a period, (3) or \overline{3}, a decimal comma:
        // no space after it.
        const bool decimal =
            !line.empty() && IsDigit(line.back()) &&
            ((Peek() >= U'0' && Peek() <= U'9') || Peek() == U'(' || AtCommand(U"overline"));
        // A space after the comma is enough to make it a separator: "1,2" is a decimal and "1, 2"
        // two numbers, since the check looks at the very next character.
        line.push_back(Element::Symbol(U',', Style::Upright, decimal ? Atom::Ord : Atom::Punct));
      } else {
        Element e;
        if (!PlainCharacter(c, e)) {
          // A Cyrillic letter gets its own message, pointing to \text, where such letters are
          // accepted.
          if (c >= U'\u0400' && c <= U'\u04FF') {
            Fail("буква " + text::EncodeUtf8(c) + " вне \\text{…}", at);
          } else {
            Fail("знак " + text::EncodeUtf8(c) + " не поддерживается", at);
          }
          break;
        }
        ++pos_;
        line.push_back(std::move(e));
      }
    }
    return line;
  }

  // An argument: a group in braces, one command's atom, or one character.
  Line Argument(std::u32string_view command, std::size_t commandAt) {
    // Counted as a level of its own because arguments can nest without braces, as in
    // \sqrt\sqrt\sqrt2, where ParseList is not entered.
    if (++depth_ > kMaxDepth) {
      Fail("вложенность глубже " + std::to_string(kMaxDepth), commandAt);
    }
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{depth_};
    if (Failed()) {
      return {};
    }
    SkipSpaces();
    // These signs belong to the surrounding text, so they mean the argument is missing: "x^}" or
    // "x^_2". Empty braces are an argument, and give an empty line.
    if (AtEnd() || Peek() == U'}' || Peek() == U'&' || Peek() == U'^' || Peek() == U'_') {
      Fail("у \\" + Utf8(command) + " нет аргумента", commandAt);
      return {};
    }
    const std::size_t at = pos_;
    if (Peek() == U'{') {
      ++pos_;
      const std::size_t outer = groupStart_;
      groupStart_ = at;
      Line group = ParseList(End::Group);
      groupStart_ = outer;
      return group;
    }
    Line line;
    if (Peek() == U'\\') {
      ++pos_;
      // The command reads its own arguments, so in x^\frac12 the whole fraction becomes the
      // exponent.
      Command(line, at);
      return line;
    }
    Element e;
    if (!PlainCharacter(Peek(), e)) {
      Fail("знак " + text::EncodeUtf8(Peek()) + " не поддерживается", at);
      return {};
    }
    // Exactly one character is taken: x^12 has the exponent 1, and the 2 stays on the line after
    // it.
    ++pos_;
    line.push_back(std::move(e));
    return line;
  }

  // The base is the last element already on the line. In x_1^2 the subscript first wraps x in a
  // Scripts element, and the superscript then fills that element's empty slot, whichever of the
  // two comes first.
  void AttachScript(Line& line, bool superscript, std::size_t at) {
    const std::u32string_view name = superscript ? U"^" : U"_";
    Line script = Argument(name, at);
    if (Failed()) {
      return;
    }
    if (!line.empty() && line.back().kind == ElementKind::Scripts) {
      Element& last = line.back();
      Line& slot = superscript ? last.second : last.third;
      if (slot.empty()) {
        slot = std::move(script);
        return;
      }
      if (superscript && AllPrimes(slot)) {  // f'^2: the primes, then the exponent
        slot.insert(slot.end(), script.begin(), script.end());
        return;
      }
      // Reached by x^2^3 or x_1_2, where the slot is already taken.
      Fail(superscript ? "второй верхний индекс ^" : "второй нижний индекс _", at);
      return;
    }
    // With nothing before it on the line, the script gets an empty base; this is not an error.
    Line nucleus;
    if (!line.empty()) {
      nucleus.push_back(std::move(line.back()));
      line.pop_back();
    }
    line.push_back(superscript ? Element::Scripts(std::move(nucleus), std::move(script), {})
                               : Element::Scripts(std::move(nucleus), {}, std::move(script)));
  }

  // Primes are kept in the superscript slot: f'' holds two of them there, and f_1' puts one beside
  // the subscript. Once the slot holds something else, as in f^2', the prime is refused.
  void AttachPrime(Line& line, std::size_t at) {
    const Element prime = Element::Symbol(U'′', Style::Upright, Atom::Ord);
    if (!line.empty() && line.back().kind == ElementKind::Scripts) {
      Line& sup = line.back().second;
      if (sup.empty() || AllPrimes(sup)) {
        sup.push_back(prime);
        return;
      }
      Fail("штрих после верхнего индекса", at);
      return;
    }
    Line nucleus;
    if (!line.empty()) {
      nucleus.push_back(std::move(line.back()));
      line.pop_back();
    }
    line.push_back(Element::Scripts(std::move(nucleus), {prime}, {}));
  }

  // The delimiter after \left or \right: a bracket, a bar, \{ \} \| or "." for none.
  bool Delimiter(std::u32string_view command, std::size_t commandAt, char32_t& out) {
    SkipSpaces();
    const std::size_t at = pos_;
    const char32_t c = Peek();
    // Any of these may stand on either side, so half-open intervals such as \left[0;1\right) can
    // be written. The two sides are not compared with each other.
    if (c == U'(' || c == U')' || c == U'[' || c == U']' || c == U'|' || c == U'/') {
      ++pos_;
      out = c;
      return true;
    }
    if (c == U'.') {
      ++pos_;
      // Zero stands for no delimiter on this side.
      out = 0;
      return true;
    }
    if (c == U'\\') {
      ++pos_;
      const std::u32string name = ReadName();
      if (name == U"{" || name == U"lbrace") {
        out = U'{';
      } else if (name == U"}" || name == U"rbrace") {
        out = U'}';
      } else if (name == U"|" || name == U"Vert") {
        out = U'‖';
      } else if (name == U"langle") {
        out = U'⟨';
      } else if (name == U"rangle") {
        out = U'⟩';
      } else {
        Fail("разделитель \\" + Utf8(name) + " после \\" + Utf8(command) + " не поддерживается",
             at);
        return false;
      }
      return true;
    }
    // At the end of the text there is no character to point at, so the command itself is reported
    // instead.
    Fail(AtEnd() ? "нет разделителя после \\" + Utf8(command)
                 : "разделитель " + text::EncodeUtf8(c) + " после \\" + Utf8(command) +
                       " не поддерживается",
         AtEnd() ? commandAt : at);
    return false;
  }

  // The text of \text{…} or \operatorname{…}, as written, up to its closing brace.
  bool RawGroup(std::u32string_view command, std::size_t commandAt, std::u32string& out) {
    // Characters are taken without a look at the tables, so Cyrillic letters and spaces are kept;
    // only a backslash is refused. \begin, \end and \mathbb read their names through here as well.
    SkipSpaces();
    if (Peek() != U'{') {
      Fail("у \\" + Utf8(command) + " нет аргумента в фигурных скобках", commandAt);
      return false;
    }
    // The brace's place is kept for the error when the text runs out before it is closed.
    const std::size_t open = pos_++;
    int depth = 1;
    while (!AtEnd()) {
      const char32_t c = Peek();
      if (c == U'{') {
        ++depth;
      } else if (c == U'}' && --depth == 0) {
        ++pos_;
        return true;
      } else if (c == U'\\') {
        Fail("команда внутри \\" + Utf8(command) + "{…}", pos_);
        return false;
      }
      if (c != U'{') {
        out += c;
      }
      ++pos_;
    }
    Fail("не хватает }", open);
    return false;
  }

  // Reads rows of at most two cells up to \end{cases}. Each cell is a list that stops before its
  // delimiter, and the delimiter decides here whether a cell, a row or the end comes next.
  void Cases(Line& line, std::size_t at) {
    std::vector<std::vector<Line>> rows(1);
    const std::size_t outer = casesStart_;
    casesStart_ = at;
    while (!Failed()) {
      rows.back().push_back(ParseList(End::Cell));
      if (Failed()) {
        break;
      }
      if (Peek() == U'&') {
        ++pos_;
        // Two cells are already read, so this & would open a third. The position has moved past
        // it, hence pos_ - 1.
        if (rows.back().size() >= 2) {
          Fail("в строке системы больше двух столбцов", pos_ - 1);
        }
      } else if (Peek() == U'\\' && Peek(1) == U'\\') {
        pos_ += 2;
        rows.emplace_back();
      } else {  // \end
        const std::size_t endAt = pos_;
        pos_ += 4;
        std::u32string name;
        if (!RawGroup(U"end", endAt, name)) {
          break;
        }
        if (name != U"cases") {
          Fail("\\end{" + Utf8(name) + "} закрывает \\begin{cases}", endAt);
          break;
        }
        // A \\ after the last line opens no new one.
        if (rows.size() > 1 && rows.back().size() == 1 && rows.back()[0].empty()) {
          rows.pop_back();
        }
        line.push_back(Element::System(std::move(rows)));
        break;
      }
    }
    // Every way out of the loop comes through here, so an enclosing system gets its own start back
    // for its messages.
    casesStart_ = outer;
  }

  // The three tables are tried first, by exact name with case counted, so \delta and \Delta
  // differ; the commands that take arguments or have a structure follow. What is read is added at
  // the end of the given line.
  void Command(Line& line, std::size_t at) {
    const std::u32string name = ReadName();
    if (name.empty()) {
      Fail("\\ в конце формулы", at);
      return;
    }
    const std::string shown = "\\" + Utf8(name);
    for (const SymbolEntry& s : kSymbols) {
      if (s.name == name) {
        line.push_back(Element::Symbol(s.character, s.style, s.atom));
        return;
      }
    }
    for (const OperatorEntry& o : kOperators) {
      if (o.name == name) {
        line.push_back(Element::NamedOperator(std::u32string(o.name), o.limits));
        return;
      }
    }
    for (const SpaceEntry& s : kSpaces) {
      if (s.name == name) {
        line.push_back(Element::Spacing(s.mu));
        return;
      }
    }
    if (name == U"frac" || name == U"dfrac" || name == U"tfrac") {
      Line numerator = Argument(name, at);
      // After a failed numerator the denominator is not read. The half-built fraction still goes
      // on the line, which Run empties on error.
      Line denominator = Failed() ? Line() : Argument(name, at);
      Element e = Element::Fraction(std::move(numerator), std::move(denominator));
      e.fractionStyle = name == U"dfrac"   ? FractionStyle::Display
                        : name == U"tfrac" ? FractionStyle::Text
                                           : FractionStyle::Auto;
      line.push_back(std::move(e));
    } else if (name == U"sqrt") {
      SkipSpaces();
      Line degree;
      if (Peek() == U'[') {
        const std::size_t outer = groupStart_;
        // The place of the [ stands in for a brace's while the degree is read, since ParseList
        // reports a missing ] from the same field. In \sqrt[3]{8} the degree is 3 and the radicand
        // 8; without the bracket the degree stays empty.
        groupStart_ = pos_++;
        degree = ParseList(End::Optional);
        groupStart_ = outer;
      }
      Line radicand = Failed() ? Line() : Argument(name, at);
      line.push_back(Element::Radical(std::move(radicand), std::move(degree)));
    } else if (name == U"left") {
      char32_t open = 0;
      if (!Delimiter(name, at, open)) {
        return;
      }
      // Saved for nested pairs: once the inner \right is read, an unclosed outer \left must again
      // be the one reported.
      const std::size_t outer = leftStart_;
      leftStart_ = at;
      Line content = ParseList(End::Right);
      leftStart_ = outer;
      if (Failed()) {
        return;
      }
      // ParseList stopped before the command, so its six characters are passed over here. pos_ - 6
      // below is its start again, for the message about a missing delimiter.
      pos_ += 6;  // \right
      char32_t close = 0;
      if (Delimiter(U"right", pos_ - 6, close)) {
        line.push_back(Element::Fenced(open, std::move(content), close));
      }
    } else if (name == U"overline" || name == U"vec") {
      Line base = Argument(name, at);
      // The marks are the combining arrow and the combining overline. The base may be a whole
      // line, as in \overline{AB}.
      line.push_back(Element::Accented(name == U"vec" ? U'\u20D7' : U'\u0305', std::move(base)));
    } else if (name == U"text" || name == U"mbox") {
      std::u32string words;
      if (RawGroup(name, at, words)) {
        // One element per character, spaces included. They survive because RawGroup has read them
        // and ParseList, which skips spaces, does not see them.
        for (char32_t c : words) {
          line.push_back(Element::Symbol(c, Style::Text, Atom::Ord));
        }
      }
    } else if (name == U"operatorname") {
      std::u32string words;
      if (RawGroup(name, at, words)) {
        line.push_back(Element::NamedOperator(words, false));
      }
    } else if (name == U"mathbb") {
      // The sets of numbers: \mathbb{N}, \mathbb{Z}, \mathbb{Q}, \mathbb{R}.
      std::u32string letter;
      if (!RawGroup(name, at, letter)) {
        return;
      }
      // The two strings run in parallel: Q is at 2 in the first and ℚ at 2 in the second. A new
      // letter needs its set at the same index, and the size check below lets only a single letter
      // through.
      const std::u32string_view letters = U"NZQR";
      const std::u32string_view sets = U"ℕℤℚℝ";
      const std::size_t found = letter.size() == 1 ? letters.find(letter[0]) : letters.npos;
      if (found == letters.npos) {
        Fail("\\mathbb{" + Utf8(letter) + "} не поддерживается", at);
        return;
      }
      line.push_back(Element::Symbol(sets[found], Style::Upright, Atom::Ord));
    } else if (name == U"int") {
      // The flag asks for limits below and above: the integral goes without, the sum and the
      // product with.
      line.push_back(Element::SignOperator(U'∫', false));
    } else if (name == U"sum" || name == U"prod") {
      line.push_back(Element::SignOperator(name == U"sum" ? U'∑' : U'∏', true));
    } else if (name == U"begin") {
      std::u32string environment;
      // Taken before the name is read, so an unknown environment is reported where its name's
      // group begins: in "\begin{matrix}" at position 7, not 1.
      const std::size_t nameAt = pos_;
      if (!RawGroup(name, at, environment)) {
        return;
      }
      if (environment != U"cases") {
        Fail("неизвестное окружение " + Utf8(environment), nameAt);
        return;
      }
      Cases(line, at);
    } else {
      Fail("неизвестная команда " + shown, at);
    }
  }

  // pos_ is an index into this text and counts characters.
  std::u32string text_;
  std::size_t pos_ = 0;
  // Where the innermost open { or [, \left and \begin{cases} stand, read only when one turns out
  // not to be closed. Whoever sets one must put the old value back.
  std::size_t groupStart_ = 0;
  std::size_t leftStart_ = 0;
  std::size_t casesStart_ = 0;
  int depth_ = 0;
  std::string error_;
  // The same message as error_ but without the position, which errorAt_ holds counted from 0.
  std::string reason_;
  std::size_t errorAt_ = 0;
};

}  // namespace

bool TexPlainCharacter(char32_t c, Element& out) {
  return PlainCharacter(c, out);
}

std::u32string_view TexSymbolName(char32_t c) {
  // The first row wins where commands share a character: ≠ gives "ne", → gives "to" and ∅ gives
  // "emptyset". An empty name means no command stands for it. The view is of a string literal, so
  // it does not expire.
  for (const SymbolEntry& s : kSymbols) {
    if (s.character == c) {
      return s.name;
    }
  }
  return {};
}

bool TexOperatorKnown(std::u32string_view name, bool limits) {
  // Both must agree: "lim" is known with limits but not without, and \operatorname{lim} builds the
  // latter, so the two are told apart.
  return std::any_of(kOperators.begin(), kOperators.end(),
                     [&](const OperatorEntry& o) { return o.name == name && o.limits == limits; });
}

TexResult ParseTex(std::string_view tex) {
  return TexParser(tex).Run();
}

// Takes one formula a line, cutting comments from % on and leaving out lines with nothing else.
std::vector<TexListEntry> SplitTexList(std::string_view list) {
  std::vector<TexListEntry> entries;
  int number = 0;
  while (!list.empty()) {
    const std::size_t newline = list.find('\n');
    std::string_view line = list.substr(0, newline);
    list = newline == std::string_view::npos ? std::string_view() : list.substr(newline + 1);
    // Counted before blank and comment lines are skipped, so the numbers are those of the lines in
    // the text given.
    ++number;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\') {
        // The backslash takes the next character with it, so in "\\%" the second backslash is used
        // up and the % does start a comment.
        ++i;  // an escaped character, "\%" among them
      } else if (line[i] == '%') {
        line = line.substr(0, i);
        break;
      }
    }
    // The \r is trimmed so that lines ending in CR LF give the same entries. Trimming comes after
    // the cut, so "x % note" leaves "x".
    const std::size_t from = line.find_first_not_of(" \t\r");
    if (from == std::string_view::npos) {
      continue;
    }
    const std::size_t to = line.find_last_not_of(" \t\r");
    entries.push_back({number, std::string(line.substr(from, to - from + 1))});
  }
  return entries;
}

}  // namespace content
