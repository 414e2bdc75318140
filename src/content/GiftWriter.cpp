#include "GiftWriter.h"

#include <string_view>

namespace content {

namespace {

// Text with GIFT's special characters escaped, so that the reader takes each as itself.
std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (std::string_view("~=#{}:\\").find(c) != std::string_view::npos) {
      out += '\\';
    }
    out += c;
  }
  return out;
}

std::string Formula(const Segment& s) {
  return s.kind == SegmentKind::DisplayFormula ? "$$ " + s.text + " $$" : "\\( " + s.text + " \\)";
}

// An option's text and formulas in one line. A text's last "$" (a price) keeps a space from a
// standing formula's "$$" after it, which the reader drops, so that the three are not read as
// the formula's opening.
std::string Inline(const RichText& rich) {
  std::string out;
  for (const Segment& s : rich) {
    if (s.kind == SegmentKind::DisplayFormula && out.ends_with('$')) {
      out += ' ';
    }
    out += s.kind == SegmentKind::Text ? Escaped(s.text) : Formula(s);
  }
  return out;
}

// Whether a line starting with `text` would be read as something other than a question's text:
// a comment, a category, a markup mark.
bool ReadOtherwise(std::string_view text) {
  return text.starts_with("//") || text.starts_with("$") || text.starts_with("[");
}

void Question(std::string& out, const GiftTask& task, OptionMarks marks) {
  std::string line;
  const std::string first = task.prompt.empty() || task.prompt[0].kind != SegmentKind::Text
                                ? ""
                                : Escaped(task.prompt[0].text);
  if (!task.name.empty() || ReadOtherwise(first)) {
    line = "::" + Escaped(task.name) + ":: ";
  }
  // A formula that stands alone goes on a line of its own; the text after it on the next.
  bool afterDisplay = false;
  for (std::size_t k = 0; k < task.prompt.size(); ++k) {
    const Segment& s = task.prompt[k];
    if (s.kind == SegmentKind::DisplayFormula) {
      if (!line.empty()) {
        out += line + '\n';
      }
      line = Formula(s);
      afterDisplay = true;
      continue;
    }
    std::string piece = s.kind == SegmentKind::Text ? Escaped(s.text) : Formula(s);
    // The reader keeps no space at a line's end or beside a standing formula; none is written.
    if (s.kind == SegmentKind::Text &&
        (k + 1 == task.prompt.size() || task.prompt[k + 1].kind == SegmentKind::DisplayFormula)) {
      piece.erase(piece.find_last_not_of(' ') + 1);
    }
    if (s.kind == SegmentKind::Text && afterDisplay) {
      piece.erase(0, piece.find_first_not_of(' '));
    }
    if (afterDisplay && !ReadOtherwise(piece)) {
      out += line + '\n';
      line.clear();
    } else if (afterDisplay) {
      line += ' ';
    }
    afterDisplay = false;
    line += piece;
  }
  out += line + "\n{\n";
  for (const GiftOption& option : task.options) {
    const char mark = marks == OptionMarks::Neutral ? kNeutralMark : option.right ? '=' : '~';
    const std::string text = Inline(option.content);
    // A "%" right after the mark would read as a weight; a space keeps it the option's text.
    out += mark + std::string(text.starts_with('%') ? " " : "") + text + '\n';
  }
  out += "}\n";
}

}  // namespace

std::string WriteGift(const GiftTest& test, const std::vector<std::string>& notes,
                      OptionMarks marks) {
  std::string out;
  if (!test.title.empty()) {
    out += "// Название: " + test.title + '\n';
  }
  if (test.scaleWritten) {
    out += "// Оценки: ";
    for (std::size_t s = 0; s < test.scale.size(); ++s) {
      out += (s > 0 ? ", " : "") + std::to_string(test.scale[s].grade) + " — " +
             std::to_string(test.scale[s].percent) + " %";
    }
    out += '\n';
  }
  for (const std::string& note : notes) {
    out += note.empty() ? "//\n" : "// " + note + '\n';
  }
  const bool categories = test.variants.size() > 1;
  for (const GiftVariant& variant : test.variants) {
    if (categories) {
      out += (out.empty() ? "" : "\n") + std::string("$CATEGORY: Вариант ") +
             std::to_string(variant.number) + '\n';
    }
    for (const GiftTask& task : variant.tasks) {
      out += out.empty() ? "" : "\n";
      Question(out, task, marks);
    }
  }
  return out;
}

}  // namespace content
