/*
 * Keeps a test's text and its parsed form in step, and works out edits to such text. EditorText
 * turns a file's bytes into UTF-8 with bare '\n' line ends, the form the other functions scan for,
 * and FileBytes turns it back. InsertConstruct and InsertQuestion change nothing themselves: they
 * return the text to put in and the selection to make, which suits TestDraft::Replace. InFormula
 * answers the question InsertConstruct's `inFormula` asks. Offsets are in bytes throughout, not in
 * characters.
 */
#include "TestDraft.h"

#include <algorithm>
#include <limits>

#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace journal {

std::optional<TaskPlace> TaskAtLine(const content::GiftTest& test, int line) {
  std::optional<TaskPlace> nearest;
  int best = std::numeric_limits<int>::max();
  int bestLine = 0;
  for (std::size_t v = 0; v < test.variants.size(); ++v) {
    const std::vector<content::GiftTask>& tasks = test.variants[v].tasks;
    for (std::size_t t = 0; t < tasks.size(); ++t) {
      const content::GiftTask& task = tasks[t];
      // A last line before the first is raised to it, so a task covers at least one line.
      const int last = std::max(task.line, task.lastLine);
      if (line >= task.line && line <= last) {
        return TaskPlace{v, t, true};
      }
      const int distance = line < task.line ? task.line - line : line - last;
      // The one above wins a tie; variants are in number order, not always the file's.
      if (distance < best || (distance == best && task.line < bestLine)) {
        best = distance;
        bestLine = task.line;
        nearest = TaskPlace{v, t, false};
      }
    }
  }
  return nearest;
}

TestDraft::TestDraft(std::string text) {
  SetText(std::move(text));
}

void TestDraft::SetText(std::string text) {
  text_ = std::move(text);
  // Parsed at once after each change, here and in Replace: TaskAt looks lines up in `read_`, which
  // must match `text_`.
  read_ = content::ReadGiftTest(text_);
}

void TestDraft::Replace(std::size_t at, std::size_t length, std::string_view with) {
  // `at` is clamped first: otherwise the subtraction below could wrap round, and
  // std::string::replace throws on a position past the end.
  at = std::min(at, text_.size());
  length = std::min(length, text_.size() - at);
  text_.replace(at, length, with);
  read_ = content::ReadGiftTest(text_);
}

std::string EditorText(std::string_view bytes, bool* crlf, bool* bom) {
  const bool marked = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  if (marked) {
    bytes.remove_prefix(3);
  }
  if (bom != nullptr) {
    *bom = marked;
  }
  if (crlf != nullptr) {
    *crlf = bytes.find("\r\n") != std::string_view::npos;
  }
  // Each line as the reader takes it: UTF-8, else Windows-1251.
  std::string text;
  // Only a first guess: Cyrillic letters of Windows-1251 grow to two bytes each in UTF-8.
  text.reserve(bytes.size());
  std::size_t at = 0;
  // Goes round once more than there are line ends, so text after the last one is kept and a final
  // line end adds no second one: "a\r\nb\rc" gives "a\nb\nc".
  while (true) {
    const std::size_t end = bytes.find_first_of("\r\n", at);
    const std::string_view line = bytes.substr(at, end == std::string_view::npos ? end : end - at);
    text += text::IsValidUtf8(line) ? std::string(line) : text::DecodeCp1251(line);
    if (end == std::string_view::npos) {
      break;
    }
    text += '\n';
    at = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
  }
  return text;
}

// Expects bare '\n' line ends, as EditorText leaves them; with `crlf`, a '\r' already before one
// would be doubled.
std::string FileBytes(std::string_view text, bool crlf, bool bom) {
  std::string bytes = bom ? "\xEF\xBB\xBF" : "";
  bytes.reserve(text.size() + text.size() / 16 + 3);
  for (const char c : text) {
    if (c == '\n' && crlf) {
      bytes += '\r';
    }
    bytes += c;
  }
  return bytes;
}

namespace {

struct Parts {
  std::string_view head, tail;  // before and after the content (or the slot)
  std::string_view emptySlot;   // between them when nothing is selected, before the first slot
  std::string_view rest;        // after the first slot when nothing is selected
  bool cursorAfter;  // with a selection: the cursor after the whole, else at the next slot
};

// `cursorAfter` is false for the two constructs with a second slot to fill, the fraction and the
// system.
Parts PartsOf(Construct construct) {
  switch (construct) {
    case Construct::Fraction:
      return {"\\frac{", "}{}", "", "", false};
    case Construct::Power:
      return {"^{", "}", "", "", true};
    case Construct::Root:
      return {"\\sqrt{", "}", "", "", true};
    case Construct::Index:
      return {"_{", "}", "", "", true};
    case Construct::Brackets:
      return {"\\left( ", " \\right)", "", "", true};
    case Construct::System:
      return {"\\begin{cases} ", " \\\\  \\end{cases}", "", "", false};
    case Construct::Question:
      break;
  }
  return {"", "", "", "", true};
}

// `start` must be a line's first byte. The empty line at the very end of the text counts as blank
// too.
bool BlankLine(std::string_view text, std::size_t start) {
  for (std::size_t i = start; i < text.size() && text[i] != '\n'; ++i) {
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
      return false;
    }
  }
  return true;
}

// The search starts before `at`, so an offset on a '\n' belongs to the line it ends. Zero is set
// apart because `at - 1` would wrap.
std::size_t LineStart(std::string_view text, std::size_t at) {
  const std::size_t nl = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  return nl == std::string_view::npos ? 0 : nl + 1;
}

}  // namespace

Insertion InsertConstruct(Construct construct, std::string_view selected, bool inFormula) {
  const Parts parts = PartsOf(construct);
  Insertion in;
  if (!inFormula) {
    in.text = "\\( ";
  }
  in.text += parts.head;
  const std::size_t slot = in.text.size();
  in.text += selected;
  in.text += parts.tail;
  // Counted from the front, so the closing " \\)" added below does not move it. For a fraction
  // around "x" outside a formula the text is 13 bytes long before that closing; 13 - 3 + 2 = 12
  // falls between the second pair of braces.
  std::size_t cursor = slot;
  if (!selected.empty()) {
    // The next slot: the second pair of braces of a fraction, the second row of a system.
    cursor = parts.cursorAfter
                 ? in.text.size()
                 : in.text.size() - parts.tail.size() + (construct == Construct::Fraction ? 2 : 4);
  }
  if (!inFormula) {
    in.text += " \\)";
    if (!selected.empty() && parts.cursorAfter) {
      cursor = in.text.size();
    }
  }
  in.selectFrom = in.selectTo = cursor;
  return in;
}

Insertion InsertQuestion(std::string_view text, std::size_t at) {
  static constexpr std::string_view kPrompt = "Текст вопроса";
  at = std::min(at, text.size());
  const std::size_t start = LineStart(text, at);
  if (!BlankLine(text, start)) {
    // After the question the cursor is in: at the end of its last line.
    std::size_t end = start;
    // `end` is at the start of a line that is not blank on each turn; the walk stops at a '\n'
    // followed by a blank line or by nothing.
    while (true) {
      const std::size_t nl = text.find('\n', end);
      if (nl == std::string_view::npos) {
        end = text.size();
        break;
      }
      if (nl + 1 >= text.size() || BlankLine(text, nl + 1)) {
        end = nl;
        break;
      }
      end = nl + 1;
    }
    at = end;
  } else {
    at = start;
  }
  Insertion in;
  in.at = at;
  // Two line ends are needed after a line's last character, one to end it and one for the blank
  // line; at a line's start one will do, and none when the line above is blank already.
  if (at > 0) {
    if (text[at - 1] != '\n') {
      in.text = "\n\n";
    } else if (!BlankLine(text, LineStart(text, at - 1))) {
      in.text = "\n";
    }
  }
  in.text += "::Задание:: ";
  // The selection covers the prompt alone: 13 characters, but 25 bytes in UTF-8.
  in.selectFrom = in.text.size();
  in.text += kPrompt;
  in.selectTo = in.text.size();
  in.text += " {\n=верный ответ\n~неверный ответ\n~неверный ответ\n}";
  // The same on the other side, adding only what is lacking: in "A {}\n\nB" with the cursor in the
  // first line, the question goes in at 4 and the two line ends already there set it apart from B.
  if (at == text.size()) {
    in.text += '\n';
  } else if (text[at] != '\n') {
    in.text += "\n\n";
  } else if (at + 1 < text.size() && !BlankLine(text, at + 1)) {
    in.text += '\n';
  }
  return in;
}

// Scans from the start of the text, since whether a "$$" opens or closes depends on those before
// it. Comment lines are passed over and leave the state as it was.
bool InFormula(std::string_view text, std::size_t at) {
  enum class State { Text, Inline, Display } state = State::Text;
  at = std::min(at, text.size());
  std::size_t i = 0;
  while (i < at) {
    const std::size_t lineStart = i;
    const std::size_t nl = text.find('\n', i);
    const std::size_t lineEnd = nl == std::string_view::npos ? text.size() : nl;
    std::size_t first = lineStart;
    while (first < lineEnd && (text[first] == ' ' || text[first] == '\t')) {
      ++first;
    }
    if (first == lineEnd) {
      state = State::Text;  // a blank line ends a question, and any formula left open in it
    } else if (text.substr(first, 2) != "//") {
      // Stops at `at`, but a two-byte mark begun before it is taken whole.
      for (i = lineStart; i < lineEnd && i < at;) {
        const char c = text[i];
        // Nothing follows a line's last character, so a mark split over two lines is not one.
        const char next = i + 1 < lineEnd ? text[i + 1] : '\0';
        if (c == '\\') {
          if (state == State::Text && next == '(') {
            state = State::Inline;
          } else if (state == State::Inline && next == ')') {
            state = State::Text;
          }
          // Skipping both bytes keeps an escaped character from being read as a mark: "\\$$" opens
          // nothing, and after a doubled backslash a "(" is plain text.
          i += 2;  // an escape or a TeX command's backslash, with what follows it
          continue;
        }
        // Inside \( … \) a "$$" is ordinary text, just as "\\(" is inside $$ … $$, so the two
        // kinds never nest.
        if (c == '$' && next == '$' && state != State::Inline) {
          state = state == State::Text ? State::Display : State::Text;
          i += 2;
          continue;
        }
        ++i;
      }
      if (i >= at) {
        break;
      }
    }
    i = lineEnd + 1;
  }
  return state != State::Text;
}

// The answer after '=' is the right one, 1/2 + 1/4 = 3/4, and those after '~' are wrong, as in
// InsertQuestion's skeleton.
std::string EmptyTestTemplate() {
  return "// Название: Новый тест\n"
         "// Оценки: 5 — 90 %, 4 — 70 %, 3 — 50 %\n"
         "\n"
         "$CATEGORY: Вариант 1\n"
         "\n"
         "::Задание 1:: Найдите значение выражения $$ \\frac{1}{2} + \\frac{1}{4} $$ {\n"
         "=\\( \\frac{3}{4} \\)\n"
         "~\\( \\frac{2}{6} \\)\n"
         "~\\( \\frac{1}{6} \\)\n"
         "~\\( 1 \\)\n"
         "}\n";
}

}  // namespace journal
