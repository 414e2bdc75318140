/*
 * Turns a formula's one-line notation into a tree of elements, or into one error message that
 * names the character where reading stopped. ParseFormula builds a Parser for a single run;
 * ParseLine walks the decoded characters and calls itself for fraction halves and growing
 * parentheses, while ParseExponent reads scripts. All of them share the position and the first
 * error, and a set error ends every loop on the way out. The tree may then be partial, so the
 * error has to be checked first.
 */
#include "Notation.h"

#include "text/Utf8.h"

namespace content {

namespace {

constexpr char32_t kOpenFence = U'\u2985';   // ⦅
constexpr char32_t kCloseFence = U'\u2986';  // ⦆
constexpr int kMaxFenceDepth = 2;
constexpr int kMinExponent = -35;
constexpr int kMaxExponent = 20;

// Doubles as the list of allowed plain characters: a false result leaves `style` unset, and
// ParseLine then refuses the character.
bool StyleOf(char32_t c, Style& style) {
  if (c >= U'0' && c <= U'9') {
    style = Style::Number;
  } else if (std::u32string_view(U"abcdkptxy").find(c) != std::u32string_view::npos) {
    style = Style::Variable;
  } else if (c == U'(' || c == U')' || c == U',' || c == U':') {
    style = Style::Function;
  } else if (c == kMinus || c == U'+' || c == U'=') {
    style = Style::Symbol;
  } else if (c == kOmega) {
    style = Style::Greek;
  } else {
    return false;
  }
  return true;
}

class Parser {
 public:
  Parser(std::string_view name, std::string_view notation)
      : name_(name), text_(text::DecodeUtf8(notation)) {}

  ParseResult Run() {
    ParseResult result;
    result.formula.notation = EncodeUtf8Text();
    result.formula.line = ParseLine(End::Top);
    if (error_.empty() && result.formula.line.empty()) {
      Fail("the formula is empty");
    }
    result.error = error_;
    return result;
  }

 private:
  // What closes the line being read: the end of the text, " / ", } or ⦆.
  enum class End { Top, Numerator, Denominator, Fence };

  std::string EncodeUtf8Text() const {
    std::string out;
    for (char32_t c : text_) {
      out += text::EncodeUtf8(c);
    }
    return out;
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  char32_t Peek() const { return AtEnd() ? 0 : text_[pos_]; }

  // Keeps the first error only, so callers unwinding after it cannot overwrite it. The place is
  // taken from pos_, counted from 1 in code points, so pos_ must stand on the culprit when this is
  // called.
  void Fail(const std::string& what) {
    if (!error_.empty()) {
      return;
    }
    error_ = std::string(name_) + ": character " + std::to_string(pos_ + 1);
    if (!AtEnd()) {
      error_ += " ('" + text::EncodeUtf8(text_[pos_]) + "')";
    }
    error_ += ": " + what;
  }

  bool AtFractionSlash() const { return text_.compare(pos_, 3, U" / ") == 0; }

  // Reads up to the closer that `end` names and steps past it. For "{a / b}" the numerator call
  // stops at the space and moves pos_ from 2 to 5, and the denominator call takes b and the }.
  Line ParseLine(End end) {
    Line line;
    while (error_.empty()) {
      if (AtEnd()) {
        if (end != End::Top) {
          Fail(end == End::Fence ? "missing ⦆" : "unfinished fraction");
        }
        return line;
      }
      const char32_t c = Peek();
      if (c == U' ') {
        if (end == End::Numerator && AtFractionSlash()) {
          pos_ += 3;
          return line;
        }
        Fail("a space is allowed only in the fraction slash \" / \"");
      } else if (c == U'}') {
        if (end == End::Denominator) {
          ++pos_;
          return line;
        }
        Fail("unexpected }");
      } else if (c == kCloseFence) {
        if (end == End::Fence) {
          ++pos_;
          return line;
        }
        Fail("⦆ without ⦅");
      } else if (c == U'{') {
        // fractionDepth_ also catches a fraction hidden in parentheses inside a fraction, where
        // `end` is Fence.
        if (end == End::Numerator || end == End::Denominator || fractionDepth_ > 0) {
          Fail("a fraction inside a fraction");
          break;
        }
        ++pos_;
        ++fractionDepth_;
        Line numerator = ParseLine(End::Numerator);
        // After a failed numerator this returns at once with an empty line, which is why the
        // emptiness check below first looks at error_.
        Line denominator = ParseLine(End::Denominator);
        --fractionDepth_;
        if (error_.empty() && (numerator.empty() || denominator.empty())) {
          Fail("a fraction needs a numerator and a denominator");
        }
        line.push_back(Element::Fraction(std::move(numerator), std::move(denominator)));
      } else if (c == kOpenFence) {
        if (fenceDepth_ >= kMaxFenceDepth) {
          Fail("growing parentheses nested more than two deep");
          break;
        }
        ++pos_;
        ++fenceDepth_;
        Line content = ParseLine(End::Fence);
        --fenceDepth_;
        if (error_.empty() && content.empty()) {
          Fail("empty growing parentheses");
        }
        line.push_back(Element::Parens(std::move(content)));
      } else if (c == U'^') {
        if (!HasBase(line)) {
          Fail("an exponent needs a letter, a number or a bracketed group before it");
          break;
        }
        ++pos_;
        line.push_back(ParseExponent());
      } else {
        Style style;
        if (!StyleOf(c, style)) {
          Fail("character not allowed in a formula");
          break;
        }
        line.push_back(Element::Char(c, style));
        ++pos_;
      }
    }
    return line;
  }

  // An exponent cannot follow another exponent, a fraction, an operator or an opening bracket, so
  // "x^2^3" is refused at the second ^.
  static bool HasBase(const Line& line) {
    if (line.empty()) {
      return false;
    }
    const Element& last = line.back();
    if (last.kind == ElementKind::Parens) {
      return true;
    }
    return last.kind == ElementKind::Character &&
           (last.style == Style::Number || last.style == Style::Variable ||
            last.character == U')' || last.style == Style::Greek);
  }

  Element ParseExponent() {
    const std::size_t caret = pos_ - 1;  // errors point at the ^
    std::u32string script;
    if (Peek() == U'{') {
      ++pos_;
      while (!AtEnd() && Peek() != U'}') {
        script += Peek();
        ++pos_;
      }
      if (AtEnd()) {
        pos_ = caret;
        Fail("missing } after the exponent");
        return Element::Exponent({});
      }
      ++pos_;
    } else if (!AtEnd()) {
      // Without braces just one character is taken: "x^10" is x to the power 1 followed by a 0,
      // and a negative exponent needs braces.
      script += Peek();
      ++pos_;
    }
    const std::size_t digitsFrom = !script.empty() && script[0] == kMinus ? 1 : 0;
    bool digits = script.size() > digitsFrom;
    int value = 0;
    for (std::size_t i = digitsFrom; i < script.size() && digits; ++i) {
      digits = script[i] >= U'0' && script[i] <= U'9';
      value = value * 10 + static_cast<int>(script[i] - U'0');
      // Stopping once the value passes 1000 keeps a long run of digits from overflowing int.
      digits = digits && value <= 1000;
    }
    if (digitsFrom == 1) {
      value = -value;
    }
    if (!digits) {
      pos_ = caret;
      Fail("an exponent is a whole number: an optional minus and digits");
      return Element::Exponent({});
    }
    if (value < kMinExponent || value > kMaxExponent) {
      pos_ = caret;
      Fail("exponent " + std::to_string(value) + " is outside −35 to 20");
      return Element::Exponent({});
    }
    // Built from the characters as written, not from `value`, so leading zeros stay.
    Line line;
    for (char32_t c : script) {
      line.push_back(Element::Char(c, c == kMinus ? Style::Symbol : Style::Number));
    }
    return Element::Exponent(std::move(line));
  }

  std::string_view name_;
  std::u32string text_;
  std::size_t pos_ = 0;
  int fractionDepth_ = 0;
  int fenceDepth_ = 0;
  std::string error_;
};

}  // namespace

ParseResult ParseFormula(std::string_view name, std::string_view notation) {
  return Parser(name, notation).Run();
}

}  // namespace content
