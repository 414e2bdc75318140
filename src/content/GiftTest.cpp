/*
 * Reads a test in GIFT notation into variants, questions and options, collecting errors with their
 * line and column instead of stopping at the first one. Reader::Run goes once over the decoded
 * lines; a blank line, a category line or the end of the file closes the block gathered so far,
 * and EndBlock parses it and files the task under the current part. Inside a question one index is
 * handed from Question to Rich, Formula and Answers, and Block::origin turns it back into a place
 * in the file. Checks that need the whole file wait for Finish, after which the errors are sorted.
 * The functions after Reader work on the finished result: they split content for showing, make the
 * session's plan, grade and word the summary.
 */
#include "GiftTest.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>

#include "TexNotation.h"
#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace content {

namespace {

// The largest size_t, used as "no position"; it cannot be a real index into the text.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr char32_t kNeutral = kNeutralMark;

std::string Utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    text::AppendUtf8(out, c);
  }
  return out;
}

// The no-break space counts too, so text pasted from a word processor is trimmed and folded like
// ordinary spaces.
bool IsSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\u00A0';
}

bool IsAsciiLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

char32_t AsciiUpper(char32_t c) {
  return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c;
}

// Whether `text` at `at` starts with `word`, ASCII letters in any case.
bool StartsWithNoCase(std::u32string_view text, std::size_t at, std::u32string_view word) {
  // Checked first so that the loop below can index text without running past its end.
  if (at + word.size() > text.size()) {
    return false;
  }
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (AsciiUpper(text[at + k]) != AsciiUpper(word[k])) {
      return false;
    }
  }
  return true;
}

// The result is a view into the same characters, so it lives no longer than the string behind s.
std::u32string_view Trim(std::u32string_view s) {
  while (!s.empty() && IsSpace(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && IsSpace(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

// The file as characters, each line decoded on its own (UTF-8, else Windows-1251), every line
// end made one '\n', and where each line starts.
struct Source {
  std::u32string text;
  std::vector<std::size_t> lineStarts{0};

  explicit Source(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
      bytes.remove_prefix(3);
    }
    // Enough for the whole text: a character takes at least one byte in either encoding.
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (true) {
      const std::size_t end = bytes.find_first_of("\r\n", at);
      const std::string_view line =
          bytes.substr(at, end == std::string_view::npos ? end : end - at);
      // Deciding line by line lets one file mix encodings: a Windows-1251 line does not spoil the
      // UTF-8 lines around it.
      if (text::IsValidUtf8(line)) {
        text += text::DecodeUtf8(line);
      } else {
        for (const char c : line) {
          text += text::Cp1251CodePoint(static_cast<unsigned char>(c));
        }
      }
      if (end == std::string_view::npos) {
        break;
      }
      text += U'\n';
      // "\r\n" is stepped over as one line end, a lone "\r" or "\n" as one too. For "a\r\nb" end
      // is 1 and the next line starts at byte 3; stepping by 1 would add an empty line, which
      // would split a question.
      at = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
      lineStarts.push_back(text.size());
    }
  }

  // At least 1, even for an empty file, since lineStarts begins with 0.
  std::size_t LineCount() const { return lineStarts.size(); }
  // Line `n` (from 0) without its end.
  std::u32string_view Line(std::size_t n) const {
    const std::size_t start = lineStarts[n];
    // The 1 taken off drops the '\n' that ends the line; the last line has none and runs to the
    // end of the text.
    const std::size_t end = n + 1 < lineStarts.size() ? lineStarts[n + 1] - 1 : text.size();
    return std::u32string_view(text).substr(start, end - start);
  }
  GiftError At(std::size_t pos, std::string reason) const {
    const auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), pos);
    const std::size_t line = static_cast<std::size_t>(after - lineStarts.begin());
    return {static_cast<int>(line), static_cast<int>(pos - lineStarts[line - 1] + 1),
            std::move(reason)};
  }
};

// One question's lines, joined with '\n' (comment lines left out), and where in the file each
// character came from; the last origin is the place just after the question.
struct Block {
  std::u32string text;
  // Kept in step with text: whatever adds a character to text must add its origin too, or later
  // errors point to the wrong place.
  std::vector<std::size_t> origin;
  int line = 0;
  bool empty() const { return text.empty(); }
};

// The variants as the file gives them, before they are put in order; number 0 holds the
// questions written before any "$CATEGORY:".
struct Part {
  int number = 0;
  int line = 0;
  std::size_t pos = 0;
  // Set by the first question that EndBlock files here; kNone until then.
  std::size_t firstTask = kNone;
  int blocks = 0;
  std::vector<GiftTask> tasks;
};

// What one question has already said, so that each refusal is told once.
struct QuestionState {
  bool broken = false;  // the rest cannot be read: no more errors on its structure
  // Where the first "->" stands in the block; Rich notes it and Answers reports it once the
  // options are read.
  std::size_t matching = kNone;
  bool weightTold = false;
  bool feedbackTold = false;
};

// Tells Rich which characters end the piece and which are special: a name has no formulas and runs
// to the given end, a prompt stops at "{", an option at the next mark.
enum class Context { Name, Prompt, Option };

class Reader {
 public:
  Reader(std::string_view bytes, OptionMarks marks)
      : src_(bytes), neutral_(marks == OptionMarks::Neutral) {}

  GiftRead Run() {
    Block block;
    bool header = true;
    // Part 0 has to be made first: Finish takes parts_[0] as the questions that stand before a
    // category line.
    int part = NewPart(0, 0, 0);
    for (std::size_t n = 0; n < src_.LineCount(); ++n) {
      const std::u32string_view line = src_.Line(n);
      std::size_t first = 0;
      while (first < line.size() && IsSpace(line[first])) {
        ++first;
      }
      const std::size_t pos = src_.lineStarts[n] + first;
      const std::u32string_view rest = line.substr(first);
      // A line holding nothing but spaces ends the question too, since rest starts after them.
      if (rest.empty()) {
        EndBlock(block, part);
        continue;
      }
      // Tested before the block is touched, so a comment in the middle of a question neither ends
      // it nor enters its text.
      if (rest.substr(0, 2) == U"//") {
        Comment(rest.substr(2), pos + 2, static_cast<int>(n + 1), header);
        continue;
      }
      // Reached by the first line that is neither blank nor a comment; from here on a title or a
      // scale is refused as misplaced.
      header = false;
      if (StartsWithNoCase(rest, 0, U"$CATEGORY:")) {
        // The question before the category line must be closed first, while part still means the
        // old variant.
        EndBlock(block, part);
        anyCategory_ = true;
        part = Category(rest.substr(10), pos, pos + 10, static_cast<int>(n + 1));
        continue;
      }
      if (block.empty()) {
        block.line = static_cast<int>(n + 1);
      } else {
        block.text += U'\n';
        // The joining '\n' is given the place of the line end just before this line. When comment
        // lines were skipped, the origins jump over them and the following characters still map
        // correctly.
        block.origin.push_back(src_.lineStarts[n] - 1);
      }
      block.text += line;
      for (std::size_t k = 0; k < line.size(); ++k) {
        block.origin.push_back(src_.lineStarts[n] + k);
      }
    }
    EndBlock(block, part);
    Finish();
    // Errors of the whole-file checks are found last but may belong to early lines. The stable
    // sort keeps those at one place in the order they were found.
    std::stable_sort(read_.errors.begin(), read_.errors.end(),
                     [](const GiftError& a, const GiftError& b) {
                       return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    // Moves the result out, so Run is good for one call per Reader.
    return std::move(read_);
  }

 private:
  void Error(std::size_t pos, std::string reason) {
    read_.errors.push_back(src_.At(pos, std::move(reason)));
  }
  void ErrorIn(const Block& b, std::size_t at, std::string reason) {
    // An index at or past the end of the text is clamped to the last origin, the place just after
    // the question. EndBlock must have added that origin first.
    Error(b.origin[std::min(at, b.origin.size() - 1)], std::move(reason));
  }

  int NewPart(int number, int line, std::size_t pos) {
    Part p;
    p.number = number;
    p.line = line;
    p.pos = pos;
    parts_.push_back(std::move(p));
    // An index rather than a pointer, because parts_ may move its elements when a later category
    // is added.
    return static_cast<int>(parts_.size() - 1);
  }

  // "// Название: …" and "// Оценки: …" before the first question; any other comment is the
  // teacher's own.
  void Comment(std::u32string_view text, std::size_t pos, int line, bool header) {
    std::size_t k = 0;
    while (k < text.size() && IsSpace(text[k])) {
      ++k;
    }
    const std::u32string_view body = text.substr(k);
    const bool title = body.starts_with(U"Название:") || body.starts_with(U"название:");
    const bool scale = body.starts_with(U"Оценки:") || body.starts_with(U"оценки:");
    if (!title && !scale) {
      return;
    }
    const std::string what = title ? "«Название:»" : "«Оценки:»";
    if (!header) {
      Error(pos + k, what +
                         " читается только в начале файла, до первого задания: перенесите "
                         "эту строку наверх");
      return;
    }
    // Line numbers start at 1, so 0 means the heading has not been seen. The number is stored
    // before the value is checked, so a second title is refused even when the first one was empty.
    const int& seen = title ? titleLine_ : scaleLine_;
    if (seen != 0) {
      Error(pos + k, what + " уже написано в строке " + std::to_string(seen) +
                         ": оставьте одну такую строку");
      return;
    }
    (title ? titleLine_ : scaleLine_) = line;
    // The lengths of the two labels with their colons, 9 and 7 characters; they must change
    // together with the words matched above.
    const std::size_t valueAt = k + (title ? 9 : 7);
    if (title) {
      const std::u32string_view value = Trim(text.substr(valueAt));
      if (value.empty()) {
        Error(pos + k, "пустое название: напишите его после «Название:»");
      }
      read_.test.title = Utf8(value);
      return;
    }
    Scale(text.substr(valueAt), pos + valueAt, pos + k);
  }

  // "5 — 90 %, 4 — 70 %, 3 — 50 %": grades 5, 4 and 3, each from a share of right answers.
  void Scale(std::u32string_view text, std::size_t pos, std::size_t linePos) {
    const std::string example = "пишите, например, // Оценки: 5 — 90 %, 4 — 70 %, 3 — 50 %";
    std::vector<GradeStep> steps;
    std::size_t start = 0;
    bool bad = false;
    // With the last item end equals text.size(), so start becomes size + 1 and the loop stops.
    // Equality is let in, so a trailing comma leaves one empty item, which is skipped.
    while (start <= text.size()) {
      std::size_t end = text.find_first_of(U",;", start);
      if (end == std::u32string_view::npos) {
        end = text.size();
      }
      std::u32string_view item = text.substr(start, end - start);
      std::size_t at = start;
      // The leading spaces are removed by hand, not by Trim, so that at moves along and the error
      // column falls on the item's first character.
      while (!item.empty() && IsSpace(item.front())) {
        item.remove_prefix(1);
        ++at;
      }
      item = Trim(item);
      start = end + 1;
      if (item.empty()) {
        continue;  // a comma at the end
      }
      std::size_t k = 0;
      auto skipSpaces = [&] {
        while (k < item.size() && IsSpace(item[k])) {
          ++k;
        }
      };
      auto number = [&]() -> std::optional<int> {
        if (k >= item.size() || !IsDigit(item[k])) {
          return std::nullopt;
        }
        int value = 0;
        while (k < item.size() && IsDigit(item[k])) {
          // The cap keeps a long run of digits from overflowing: value is at most 1000 before the
          // step, so at most 10009 within it. 99999 ends as 1000, which the range checks then
          // refuse.
          value = std::min(value * 10 + static_cast<int>(item[k] - U'0'), 1000);
          ++k;
        }
        return value;
      };
      const std::optional<int> grade = number();
      skipSpaces();
      // Accepts the em dash, the en dash, the hyphen and the minus sign, since they are hard to
      // tell apart when typing.
      const bool dash = k < item.size() &&
                        (item[k] == U'—' || item[k] == U'–' || item[k] == U'-' || item[k] == U'−');
      k += dash ? 1 : 0;
      skipSpaces();
      const std::optional<int> percent = number();
      skipSpaces();
      const bool sign = k < item.size() && item[k] == U'%';
      k += sign ? 1 : 0;
      // The whole item has to be used up: in "5 — 90 % x" k stops before the x and the item is
      // refused.
      if (!grade || !dash || !percent || !sign || k != item.size()) {
        Error(pos + at, "оценка «" + Utf8(item) + "» непонятна: " + example);
        bad = true;
      } else if (*grade < 3 || *grade > 5) {
        Error(pos + at, "оценка " + std::to_string(*grade) +
                            " не из шкалы: в шкале пишут оценки 5, 4 и 3, а 2 ставится, когда "
                            "не набран порог самой низкой");
        bad = true;
      } else if (*percent > 100) {
        Error(pos + at, "порог " + std::to_string(*percent) + " % больше 100 %");
        bad = true;
      } else if (std::any_of(steps.begin(), steps.end(),
                             [&](const GradeStep& s) { return s.grade == *grade; })) {
        Error(pos + at, "оценка " + std::to_string(*grade) + " написана дважды");
        bad = true;
      } else {
        steps.push_back({*grade, *percent});
      }
    }
    // One bad item discards the scale as a whole; scaleWritten stays false and Finish puts in the
    // default one. The loop still went through the remaining items, so their errors are told in
    // the same run.
    if (bad) {
      return;
    }
    if (steps.empty()) {
      Error(linePos, "шкала оценок пуста: " + example);
      return;
    }
    // The grades may be written in any order; sorting them first lets the thresholds be compared
    // in neighbouring pairs.
    std::sort(steps.begin(), steps.end(),
              [](const GradeStep& a, const GradeStep& b) { return a.grade > b.grade; });
    for (std::size_t s = 1; s < steps.size(); ++s) {
      // Equal thresholds are refused as well: with 5 and 4 both from 90 %, grade 4 could not be
      // reached.
      if (steps[s].percent >= steps[s - 1].percent) {
        Error(linePos, "пороги должны убывать от 5 к 3: у оценки " +
                           std::to_string(steps[s].grade) + " порог " +
                           std::to_string(steps[s].percent) + " %, а у оценки " +
                           std::to_string(steps[s - 1].grade) + " — " +
                           std::to_string(steps[s - 1].percent) + " %");
        return;
      }
    }
    read_.test.scale = std::move(steps);
    read_.test.scaleWritten = true;
  }

  // "$CATEGORY: Вариант N" (the last part of a category path such as "$course$/Тест/Вариант
  // 2"); returns the part the questions after it go to, -1 for none.
  int Category(std::u32string_view text, std::size_t linePos, std::size_t pos, int line) {
    const std::string example = "напишите $CATEGORY: Вариант N, где N от 1 до 4";
    // Only what follows the last "/" is read, so "$course$/Тест/Вариант 2" is treated as "Вариант
    // 2". from also carries the offset needed for the error column.
    std::size_t from = text.rfind(U'/');
    from = from == std::u32string_view::npos ? 0 : from + 1;
    while (from < text.size() && IsSpace(text[from])) {
      ++from;
    }
    const std::u32string_view name = Trim(text.substr(from));
    std::size_t k = 0;
    if (name.starts_with(U"Вариант") || name.starts_with(U"вариант")) {
      k = 7;
    }
    const std::size_t spaceAt = k;
    while (k < name.size() && IsSpace(name[k])) {
      ++k;
    }
    const std::size_t digitsAt = k;
    int number = 0;
    while (k < name.size() && IsDigit(name[k])) {
      number = std::min(number * 10 + static_cast<int>(name[k] - U'0'), 1000);
      ++k;
    }
    // In order: the word is missing, no space follows it, no digits follow the space, or something
    // stands after the digits. "Вариант 2" gives spaceAt 7, digitsAt 8 and k 9, equal to the size,
    // and passes.
    if (spaceAt == 0 || digitsAt == spaceAt || k == digitsAt || k != name.size()) {
      Error(pos + from, "категория «" + Utf8(name) + "» непонятна: " + example);
      return -1;
    }
    if (number < 1 || number > kGiftMaxVariants) {
      Error(pos + from + digitsAt,
            "вариант " + std::to_string(number) + ": номера вариантов — от 1 до 4");
      return -1;
    }
    // Part 0 holds number 0 and so cannot match, as number is at least 1 here.
    for (const Part& p : parts_) {
      if (p.number == number) {
        Error(linePos, "вариант " + std::to_string(number) + " уже начат в строке " +
                           std::to_string(p.line) +
                           ": все задания варианта пишутся под одной строкой $CATEGORY");
        return -1;
      }
    }
    return NewPart(number, line, linePos);
  }

  void EndBlock(Block& block, int part) {
    if (block.empty()) {
      return;
    }
    // Adds the place after the question that ErrorIn falls back on; it has to come before Question
    // is called.
    block.origin.push_back(block.origin.back() + 1);
    GiftTask task = Question(block);
    // The last origin is the added one, so the last real character is the second from the end.
    task.lastLine = src_.At(block.origin[block.origin.size() - 2], {}).line;
    ++questions_;
    // After a refused category part is −1: its questions are still parsed and their errors told,
    // and they count in questions_, but they join no variant.
    if (part >= 0) {
      Part& p = parts_[static_cast<std::size_t>(part)];
      ++p.blocks;
      if (p.firstTask == kNone) {
        p.firstTask = block.origin.front();
      }
      // Equality makes the limit be told once, at the first question over it, and not again for
      // those that follow.
      if (p.blocks == kGiftMaxTasks + 1) {
        Error(block.origin.front(),
              "задание " + std::to_string(p.blocks) +
                  (p.number > 0 ? " варианта " + std::to_string(p.number) : "") +
                  ": в варианте может быть не больше 30 заданий");
      }
      p.tasks.push_back(std::move(task));
    }
    block = {};
  }

  // One question: "::Название:: Вопрос {=верный ~неверный}".
  GiftTask Question(const Block& b) {
    GiftTask task;
    task.line = b.line;
    QuestionState q;
    const std::u32string& t = b.text;
    const std::size_t n = t.size();
    std::size_t i = 0;
    while (i < n && IsSpace(t[i])) {
      ++i;
    }
    const std::size_t start = i;
    if (t.compare(i, 2, U"::") == 0) {
      std::size_t end = i + 2;
      while (end < n && t.compare(end, 2, U"::") != 0) {
        // An escaped character is stepped over as a pair, so "\:" in a name is not taken for part
        // of the closing "::".
        end += t[end] == U'\\' ? 2 : 1;
      }
      if (end >= n) {
        ErrorIn(b, i, "имя задания не закрыто: после имени поставьте ::");
        return task;
      }
      std::size_t k = i + 2;
      // Rich moves k, but the reading goes on from end + 2, past the closing "::".
      const RichText name = Rich(b, k, end, Context::Name, q);
      for (const Segment& s : name) {
        task.name += s.text;
      }
      i = end + 2;
    }
    while (i < n && IsSpace(t[i])) {
      ++i;
    }
    for (const std::u32string_view format : {U"[html]", U"[markdown]", U"[moodle]", U"[plain]"}) {
      if (StartsWithNoCase(t, i, format)) {
        // The refused formats are skipped like the accepted ones, so the rest of the question is
        // still checked.
        if (format == U"[html]" || format == U"[markdown]") {
          const std::string name = Utf8(t.substr(i, format.size()));
          ErrorIn(b, i,
                  "разметку " + name + " эта программа не читает: уберите " + name +
                      ", текст вопроса читается как есть");
        }
        i += format.size();
        break;
      }
    }
    const std::size_t promptAt = i;
    task.prompt = Rich(b, i, n, Context::Prompt, q);
    // Broken means an unclosed formula here, which swallowed the rest of the block; further
    // structural errors would be mere consequences of it.
    if (q.broken) {
      return task;
    }
    // Rich stops a prompt at "{" or at the end of the block, so reaching the end means there is no
    // answer block.
    if (i >= n) {
      ErrorIn(b, start,
              "у задания нет ответов: после вопроса напишите варианты в фигурных скобках, "
              "например {=верный ~неверный ~неверный}");
      return task;
    }
    if (task.prompt.empty()) {
      ErrorIn(b, promptAt, "у задания нет текста вопроса: напишите вопрос перед {");
    }
    Answers(b, i, task, q);
    if (q.broken) {
      return task;
    }
    while (i < n && IsSpace(t[i])) {
      ++i;
    }
    if (i < n) {
      // The comment is tested first because its text may itself contain a "{", which would pass
      // for a second answer block.
      if (t.compare(i, 2, U"//") == 0) {
        ErrorIn(b, i, "комментарий пишется на отдельной строке, начиная с //");
      } else if (t.find(U'{', i) != std::u32string::npos) {
        ErrorIn(b, i,
                "второй блок ответов { … }: у задания один блок ответов; если это следующее "
                "задание, отделите его пустой строкой");
      } else {
        ErrorIn(b, i,
                "после ответов стоит текст: вопрос с пропуском эта программа не задаёт, "
                "напишите вопрос целиком перед {");
      }
    }
    return task;
  }

  // The closing brace of the answers opened at `open`, past formulas and escapes; kNone when
  // the question ends first.
  static std::size_t CloseOf(const std::u32string& t, std::size_t open) {
    std::size_t k = open + 1;
    while (k < t.size()) {
      // Must come before the general escape below: a formula is skipped whole, so the braces in
      // "{=\(\frac{1}{2}\) ~3}" do not end the answers.
      if (t[k] == U'\\' && k + 1 < t.size() && t[k + 1] == U'(') {
        const std::size_t end = FormulaEnd(t, k, false);
        if (end == kNone) {
          return kNone;
        }
        k = end + 2;
      } else if (t[k] == U'\\') {
        k += 2;
      } else if (t.compare(k, 2, U"$$") == 0) {
        const std::size_t end = FormulaEnd(t, k, true);
        if (end == kNone) {
          return kNone;
        }
        k = end + 2;
      } else if (t[k] == U'}') {
        return k;
      } else {
        ++k;
      }
    }
    return kNone;
  }

  // Where the formula opened at `at` ("\(" or "$$") is closed; kNone when it is not.
  static std::size_t FormulaEnd(const std::u32string& t, std::size_t at, bool display) {
    std::size_t k = at + 2;
    while (k < t.size()) {
      if (t[k] == U'\\') {
        if (!display && k + 1 < t.size() && t[k + 1] == U')') {
          return k;
        }
        // Stepping over the pair keeps "\\)" from closing an inline formula, since its second
        // backslash belongs to the first, and keeps "\$" from starting a closing "$$".
        k += 2;
      } else if (display && t.compare(k, 2, U"$$") == 0) {
        return k;
      } else {
        ++k;
      }
    }
    return kNone;
  }

  // The answers "{=верный ~неверный …}" from the brace at `i`; leaves `i` after the closing one.
  void Answers(const Block& b, std::size_t& i, GiftTask& task, QuestionState& q) {
    const std::u32string& t = b.text;
    const std::size_t open = i;
    const std::size_t close = CloseOf(t, open);
    if (close == kNone) {
      ErrorIn(b, open, "не закрыта {: ответы задания кончаются знаком }");
      // Without the closing brace the options have no end, so Question gives up on the rest of the
      // block.
      q.broken = true;
      return;
    }
    std::size_t k = open + 1;
    while (k < close && IsSpace(t[k])) {
      ++k;
    }
    const std::string options =
        "напишите от 2 до 4 вариантов ответа, верный со знаком =, неверные со знаком ~";
    if (k == close) {
      ErrorIn(b, open,
              "задание без вариантов ответа {} (ответ своими словами) эта программа "
              "не задаёт: " +
                  options);
      i = close + 1;
      return;
    }
    // Outside a published test "{#" opens a numeric answer, while with neutral marks "#" starts an
    // ordinary option, hence the test of neutral_.
    if (t[k] == U'#' && !neutral_) {
      ErrorIn(b, open,
              "задание с числовым ответом {#…} эта программа не задаёт: " + options +
                  ", например {=5 ~4 ~6}");
      i = close + 1;
      return;
    }
    std::size_t w = k;
    while (w < close && IsAsciiLetter(t[w])) {
      ++w;
    }
    std::size_t after = w;
    while (after < close && IsSpace(t[after])) {
      ++after;
    }
    const std::u32string_view word = std::u32string_view(t).substr(k, w - k);
    // The word counts as true-or-false when it is alone in the braces or followed by feedback:
    // "{T}" and "{TRUE#…}" match. In "{T ~x}" something else follows, and the error about text
    // before the first option is given instead.
    if (w > k && (after == close || t[after] == U'#')) {
      for (const std::u32string_view yes : {U"T", U"TRUE", U"F", U"FALSE"}) {
        if (word.size() == yes.size() && StartsWithNoCase(word, 0, yes)) {
          const bool truth = yes[0] == U'T';
          ErrorIn(b, open,
                  std::string("задание «верно или неверно» {") + Utf8(word) +
                      "} эта программа не задаёт: напишите " +
                      (truth ? "{=Верно ~Неверно}" : "{~Верно =Неверно}"));
          i = close + 1;
          return;
        }
      }
    }
    if (neutral_ ? t[k] != kNeutral : t[k] != U'=' && t[k] != U'~') {
      ErrorIn(b, k,
              neutral_ ? "перед первым вариантом ответа стоит текст: в опубликованном тесте "
                         "каждый вариант начинается знаком #"
                       : "перед первым вариантом ответа стоит текст: каждый вариант начинается "
                         "знаком = (верный) или ~ (неверный)");
      i = close + 1;
      return;
    }
    // The place of each option's mark, by the same index as task.options; both are added to
    // together at the end of the loop.
    std::vector<std::size_t> markers;
    i = k;
    while (i < close) {
      if (IsSpace(t[i])) {
        ++i;
        continue;
      }
      // The wrong mark is reported but still starts an option, so the option count stays true and
      // i moves on.
      if (neutral_ && t[i] != kNeutral) {
        ErrorIn(b, i, "знак = или ~ в опубликованном тесте: каждый вариант отмечен знаком #");
      } else if (t[i] == U'#' && !neutral_) {
        if (!q.feedbackTold) {
          ErrorIn(b, i,
                  "отзыв к ответу (# …) эта программа не показывает: уберите # и текст "
                  "после него, а знак # пишите как \\#");
          q.feedbackTold = true;
        }
        ++i;
        // The feedback is read and thrown away: this brings i to the next mark and still reports
        // errors inside it.
        Rich(b, i, close, Context::Option, q);
        continue;
      }
      const std::size_t marker = i;
      const bool right = !neutral_ && t[i] == U'=';
      ++i;
      if (i < close && t[i] == U'%') {
        const std::size_t end = t.find(U'%', i + 1);
        if (!q.weightTold) {
          ErrorIn(b, i,
                  "вес варианта (%…%) эта программа не учитывает: отметьте один верный "
                  "вариант знаком =, остальные знаком ~, без процентов");
          q.weightTold = true;
        }
        // Skips the weight up to its closing "%", or just the first "%" when no closing one stands
        // inside the braces.
        i = end != std::u32string::npos && end < close ? end + 1 : i + 1;
      }
      GiftOption option;
      option.right = right;
      option.content = Rich(b, i, close, Context::Option, q);
      // An empty option is still added, so that the count checks below do not complain about a
      // missing one as well.
      if (option.content.empty()) {
        ErrorIn(b, marker, "пустой вариант ответа: после = или ~ напишите текст или формулу");
      }
      markers.push_back(marker);
      task.options.push_back(std::move(option));
    }
    i = close + 1;
    // Matching pairs are all written with "=", so going on would also call them a short answer;
    // the one error is enough.
    if (q.matching != kNone) {
      ErrorIn(b, q.matching, "задание на сопоставление (->) эта программа не задаёт: " + options);
      return;
    }
    // With weights the marks do not tell which option is right, so the checks on right options are
    // skipped.
    if (q.weightTold) {
      return;
    }
    const auto rights = std::count_if(task.options.begin(), task.options.end(),
                                      [](const GiftOption& o) { return o.right; });
    const std::size_t count = task.options.size();
    if (count > static_cast<std::size_t>(kGiftMaxOptions)) {
      // The limit used as an index from 0 gives the mark of the first option too many.
      ErrorIn(b, markers[kGiftMaxOptions],
              CountOf(static_cast<int>(count), "вариант", "варианта", "вариантов") +
                  " ответа: можно от 2 до 4");
    }
    // With neutral marks the right option is the key's to tell, once the whole file is read.
    if (!neutral_ && rights == static_cast<std::ptrdiff_t>(count)) {
      ErrorIn(b, open,
              "задание с кратким ответом (все варианты со знаком =) эта программа не "
              "задаёт: отметьте один верный вариант знаком =, неверные знаком ~");
      return;
    }
    if (!neutral_ && rights == 0) {
      ErrorIn(b, open, "нет верного варианта ответа: отметьте верный знаком =");
    }
    if (!neutral_ && rights > 1) {
      std::size_t second = 0;
      for (std::size_t o = 0, seen = 0; o < count; ++o) {
        // seen goes up only at right options, because && skips the increment at wrong ones; it
        // equals 2 exactly once, at the second right option.
        if (task.options[o].right && ++seen == 2) {
          second = markers[o];
        }
      }
      ErrorIn(b, second,
              "второй верный вариант ответа: верным может быть только один, "
              "остальные отметьте знаком ~");
    }
    if (count < static_cast<std::size_t>(kGiftMinOptions)) {
      ErrorIn(b, open, "один вариант ответа: нужно от 2 до 4");
    }
  }

  // Text and formulas from `i` up to what ends them in `context` (in a prompt "{", in an option
  // "=", "~", "#" or "}") or `end`; leaves `i` there. Escapes resolved, runs of spaces and
  // line ends folded to one space, none at either end.
  RichText Rich(const Block& b, std::size_t& i, std::size_t end, Context context,
                QuestionState& q) {
    const std::u32string& t = b.text;
    RichText out;
    std::u32string text;
    // A space is remembered here and written when the next character arrives, which folds a run of
    // spaces to one and drops those at the end. "a  b " becomes "a b".
    bool space = false;
    // No space at either end, nor beside a formula that stands on a line of its own.
    auto spaceHere = [&] {
      return space &&
             !(text.empty() && (out.empty() || out.back().kind == SegmentKind::DisplayFormula));
    };
    auto add = [&](char32_t c) {
      if (spaceHere()) {
        text += U' ';
      }
      space = false;
      text += c;
    };
    // Ends the current text segment. An inline formula keeps the space before it, a display
    // formula and the end of the piece drop it. Between two inline formulas the kept space forms a
    // segment of its own.
    auto flush = [&](bool keepSpace) {
      if (keepSpace && spaceHere()) {
        text += U' ';
      }
      space = false;
      if (!text.empty()) {
        out.push_back({SegmentKind::Text, Utf8(text), {}});
        text.clear();
      }
    };
    while (i < end) {
      const char32_t c = t[i];
      // 0 stands for the end of the block, so the tests below need no bounds check for the
      // character after c.
      const char32_t next = i + 1 < t.size() ? t[i + 1] : 0;
      if (IsSpace(c)) {
        space = true;
        ++i;
        continue;
      }
      if (c == U'\\') {
        if (next == U'(' && context != Context::Name) {
          flush(true);
          if (!Formula(b, i, false, out, q)) {
            return out;
          }
          continue;
        }
        if (next == U')' && context != Context::Name) {
          ErrorIn(b, i, "лишняя \\) без открывающей \\(");
          i += 2;
          continue;
        }
        // The character is added directly, past the tests further down, so an escaped "=" or "{"
        // does not end the piece.
        if (next != 0 && std::u32string_view(U"~=#{}:\\").find(next) != std::u32string_view::npos) {
          add(next);
          i += 2;
          continue;
        }
        // Taken as a line break only when no letter follows; "\neq" goes on to the check for
        // commands outside a formula.
        if (next == U'n' && !(i + 2 < t.size() && IsAsciiLetter(t[i + 2]))) {
          space = true;  // GIFT's line break: the prompt is set as one line
          i += 2;
          continue;
        }
        if (IsAsciiLetter(next) && context != Context::Name) {
          std::size_t k = i + 1;
          while (k < t.size() && IsAsciiLetter(t[k])) {
            ++k;
          }
          ErrorIn(b, i,
                  "команда " + Utf8(std::u32string_view(t).substr(i, k - i)) +
                      " вне формулы: формулу пишите между \\( и \\) или между $$ и $$");
          i = k;
          continue;
        }
        // The backslash before something else, such as a digit, stays in the text as it is.
        add(c);
        ++i;
        continue;
      }
      // Has to come before the single-dollar test, which would otherwise see the first half of
      // "$$".
      if (c == U'$' && next == U'$' && context != Context::Name) {
        flush(false);
        if (!Formula(b, i, true, out, q)) {
          return out;
        }
        continue;
      }
      if (c == U'$' && context != Context::Name) {
        // TeX's own "$x^2$" reads as text with dollars here; a lone "$" (a price) stays text.
        // The text's own end decides, not its lines: written back, its spaces are one.
        const std::u32string_view ends =
            context == Context::Option ? std::u32string_view(U"${}=~#") : U"${}";
        std::size_t k = i + 1;
        while (k < t.size() && ends.find(t[k]) == std::u32string_view::npos) {
          ++k;
        }
        // Refused when a second "$" comes before the characters in ends, with something between
        // the two. In "$5 и $$x$$" the next dollar opens a display formula, so the first one stays
        // text.
        if (k < t.size() && t[k] == U'$' && k > i + 1 && !(k + 1 < t.size() && t[k + 1] == U'$')) {
          ErrorIn(b, i,
                  "формула между одиночными $ не читается: в строке пишите её между \\( и \\), "
                  "отдельной строкой — между $$ и $$");
          i = k + 1;
          continue;
        }
      }
      if (context == Context::Prompt) {
        // Leaves i on the brace, where Answers expects it.
        if (c == U'{') {
          break;
        }
        if (c == U'}') {
          ErrorIn(b, i, "лишняя }: ответы открываются знаком {, а знак } пишите как \\}");
          ++i;
          continue;
        }
      } else if (context == Context::Option) {
        if (c == U'=' || c == U'~' || c == U'#' || c == U'}') {
          break;
        }
        if (c == U'{') {
          ErrorIn(b, i, "{ внутри ответов: знак { пишите как \\{");
          ++i;
          continue;
        }
        if (c == U'-' && next == U'>') {
          if (q.matching == kNone) {
            // Keeps the first place; later arrows in the same question do not move it.
            q.matching = i;
          }
          i += 2;
          continue;
        }
      }
      add(c);
      ++i;
    }
    flush(false);
    return out;
  }

  // The formula opened at `i`, read by ParseTex; its errors told at their place in the file.
  // False when it is not closed, and the question cannot be read further.
  bool Formula(const Block& b, std::size_t& i, bool display, RichText& out, QuestionState& q) {
    const std::u32string& t = b.text;
    const std::size_t end = FormulaEnd(t, i, display);
    if (end == kNone) {
      ErrorIn(b, i,
              display ? "формула $$ не закрыта: закройте её знаками $$"
                      : "формула \\( не закрыта: закройте её знаками \\)");
      q.broken = true;
      // Jumps to the end of the block, so callers that look at i find nothing left to read.
      i = t.size();
      return false;
    }
    const std::size_t from = i + 2;
    const std::u32string_view tex = std::u32string_view(t).substr(from, end - from);
    const std::string source = Utf8(tex);
    TexResult parsed = ParseTex(source);
    if (!parsed.ok()) {
      // Recognised by the exact wording of the parser's reason: if that wording changes, the error
      // moves from the opening mark to the place the parser names.
      const bool empty = parsed.reason == "пустая формула";
      ErrorIn(b, empty ? i : std::min(from + parsed.errorAt, end), parsed.reason);
    }
    // Added even when parsing failed, so the prompt or option is not reported as empty on top of
    // the formula's own error.
    out.push_back({display ? SegmentKind::DisplayFormula : SegmentKind::InlineFormula,
                   Utf8(Trim(tex)), std::move(parsed.formula)});
    i = end + 2;
    return true;
  }

  // The variants in order, each checked: numbered 1 to N without gaps, 1 to 30 tasks, as many
  // in each.
  void Finish() {
    Part& loose = parts_[0];
    // A file without category lines is a single variant, so part 0 takes number 1 and passes the
    // filter below. With categories it keeps 0 and its questions are left out of the test.
    if (!anyCategory_ && loose.blocks > 0) {
      loose.number = 1;
    } else if (anyCategory_ && loose.blocks > 0) {
      Error(loose.firstTask,
            "задание до первой строки $CATEGORY: перед заданиями варианта "
            "напишите $CATEGORY: Вариант 1");
    }
    // Pointers into parts_ are sound here because no part is added after this point.
    std::vector<Part*> variants;
    for (Part& p : parts_) {
      if (p.number > 0) {
        variants.push_back(&p);
      }
    }
    std::sort(variants.begin(), variants.end(),
              [](const Part* a, const Part* b) { return a->number < b->number; });
    if (questions_ == 0 && variants.empty()) {
      Error(0,
            "в файле нет ни одного задания: задание пишется так: ::Название:: Вопрос "
            "{=верный ~неверный ~неверный}");
    }
    for (std::size_t v = 0; v < variants.size(); ++v) {
      const int expected = static_cast<int>(v) + 1;
      if (variants[v]->number != expected) {
        // After one gap the numbers that follow would be off as well, so only the first is told.
        // Variants 1, 3, 4 stop at 3 with "нет варианта 2".
        Error(variants[v]->pos,
              "нет варианта " + std::to_string(expected) + ": варианты нумеруются подряд с 1");
        break;
      }
    }
    // As many tasks as most variants have (the first variant's on a tie).
    std::map<int, int> counts;
    for (const Part* p : variants) {
      if (p->blocks > 0) {
        ++counts[p->blocks];
      }
    }
    int usual = 0;
    int most = 0;
    for (const Part* p : variants) {
      // The strict comparison keeps the earlier variant's count on a tie. For 5, 5 and 4 tasks
      // usual is 5 and the third variant is reported; for 5 and 4 it is 5 again.
      if (p->blocks > 0 && counts[p->blocks] > most) {
        most = counts[p->blocks];
        usual = p->blocks;
      }
    }
    for (Part* p : variants) {
      if (p->blocks == 0) {
        Error(p->pos, "в варианте " + std::to_string(p->number) + " нет заданий");
      } else if (p->blocks != usual) {
        Error(p->line != 0 ? p->pos : p->firstTask,
              "в варианте " + std::to_string(p->number) + " — " +
                  CountOf(p->blocks, "задание", "задания", "заданий") + ", а в других по " +
                  CountOf(usual, "заданию", "задания", "заданий") +
                  ": во всех вариантах должно быть поровну заданий");
      }
      // Variants with errors are handed over too, so a caller has to look at the errors before
      // using the test.
      read_.test.variants.push_back({p->number, p->line, std::move(p->tasks)});
    }
    if (!read_.test.scaleWritten) {
      read_.test.scale = DefaultScale();
    }
  }

  Source src_;
  bool neutral_ = false;  // every option marked "#", none told right
  GiftRead read_;
  std::vector<Part> parts_;
  int questions_ = 0;  // in any variant or none
  bool anyCategory_ = false;
  int titleLine_ = 0;
  int scaleLine_ = 0;
};

}  // namespace

QuestionParts SplitQuestion(const RichText& question) {
  QuestionParts parts;
  // Without a display formula first is the end: the prompt gets the whole question and standing
  // stays empty. Text after the formula goes to standing with it.
  auto first = std::find_if(question.begin(), question.end(),
                            [](const Segment& s) { return s.kind == SegmentKind::DisplayFormula; });
  parts.prompt.assign(question.begin(), first);
  parts.standing.assign(first, question.end());
  return parts;
}

RichText OptionContent(const RichText& option) {
  RichText shown;
  bool text = false;
  for (const Segment& segment : option) {
    if (segment.kind == SegmentKind::Text) {
      // Segments of spaces alone do not count as text, since Rich may produce one beside a
      // formula.
      text = text || segment.text.find_first_not_of(' ') != std::string::npos;
    } else {
      shown.push_back(segment);
    }
  }
  // Text, several formulas or an empty option leave the content unchanged; a single formula by
  // itself is turned into a display one.
  if (text || shown.size() != 1) {
    return option;
  }
  shown.front().kind = SegmentKind::DisplayFormula;
  return shown;
}

int GiftTask::RightOption() const {
  for (std::size_t o = 0; o < options.size(); ++o) {
    if (options[o].right) {
      return static_cast<int>(o) + 1;
    }
  }
  // Options count from 1, so 0 is free to mean that none is marked right, as in a test with
  // neutral marks.
  return 0;
}

int GiftTest::Grade(int right) const {
  const int tasks = TaskCount();
  // With five tasks and no written scale the grade is the number of right answers itself: 4 right
  // give 4, where the default scale would also ask for a percentage.
  if (!scaleWritten && tasks == 5) {
    return right;
  }
  return session::GradeByScale(scale, right, tasks);
}

session::TestPlan PlanOf(const GiftTest& test) {
  session::TestPlan plan;
  plan.taskCount = test.TaskCount();
  for (const GiftVariant& variant : test.variants) {
    // Numbers start at 1 and index the keys from 0, so a variant keeps its own slot even when a
    // number before it is absent.
    const auto v = static_cast<std::size_t>(variant.number - 1);
    for (const GiftTask& task : variant.tasks) {
      plan.keys[v].push_back(task.RightOption());
      plan.optionCounts[v].push_back(static_cast<int>(task.options.size()));
    }
  }
  // Mirrors the special case in GiftTest::Grade: five tasks without a written scale leave
  // plan.scale untouched. The two conditions must change together.
  if (test.scaleWritten || plan.taskCount != 5) {
    plan.scale = test.scale;
  }
  return plan;
}

std::vector<GradeStep> DefaultScale() {
  return {{5, 90}, {4, 70}, {3, 50}};
}

GiftRead ReadGiftTest(std::string_view bytes, OptionMarks marks) {
  return Reader(bytes, marks).Run();
}

std::string FormatGiftError(std::string_view file, const GiftError& error) {
  return std::string(file) + ':' + std::to_string(error.line) + ':' + std::to_string(error.column) +
         ": " + error.reason;
}

std::string CountOf(int n, std::string_view one, std::string_view few, std::string_view many) {
  const int tens = n % 100;
  const int units = n % 10;
  std::string_view word = many;
  // In Russian 11 to 14 take the "many" form whatever their last digit. So 21 gives one, 22 gives
  // few, and 11, 25 and 112 give many.
  if (tens < 11 || tens > 14) {
    if (units == 1) {
      word = one;
    } else if (units >= 2 && units <= 4) {
      word = few;
    }
  }
  return std::to_string(n) + ' ' + std::string(word);
}

std::string GiftSummary(const GiftRead& read) {
  const std::vector<GiftVariant>& variants = read.test.variants;
  std::string line;
  // The "N по M" opening is true only when the variants hold equal, non-zero numbers of tasks;
  // otherwise the summary gives just the error count. The emptiness tests come first because
  // variants[0] is read after them.
  const bool even = !variants.empty() && !variants[0].tasks.empty() &&
                    std::all_of(variants.begin(), variants.end(), [&](const GiftVariant& v) {
                      return v.tasks.size() == variants[0].tasks.size();
                    });
  if (even) {
    line = CountOf(static_cast<int>(variants.size()), "вариант", "варианта", "вариантов") + " по " +
           CountOf(static_cast<int>(variants[0].tasks.size()), "заданию", "задания", "заданий") +
           ", ";
  }
  if (read.ok()) {
    return line + "ошибок нет";
  }
  return line + CountOf(static_cast<int>(read.errors.size()), "ошибка", "ошибки", "ошибок");
}

}  // namespace content
