#pragma once

// The teacher's test editor without its window: the text as it is being written, read as a
// test file after each edit (the errors at the places "mathtest --check" gives), which task a
// line of it belongs to, and what the toolbar's buttons insert.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "content/GiftTest.h"

namespace journal {

// A task of the test read: indices into GiftTest::variants and their tasks, and whether the
// line asked about is one of the task's own (else the task is the nearest one).
struct TaskPlace {
  std::size_t variant = 0;
  std::size_t task = 0;
  bool inside = false;
};

// The task a line of the file (from 1) is in: from the first line of its question to the last
// one before the blank line that ends it. Outside every task, the nearest one by lines, the one
// above on a tie; none when the test has no task.
std::optional<TaskPlace> TaskAtLine(const content::GiftTest& test, int line);

// The test's text, UTF-8 with '\n' line ends, and what it reads as.
class TestDraft {
 public:
  explicit TestDraft(std::string text = {});

  const std::string& text() const { return text_; }
  const content::GiftRead& read() const { return read_; }

  // The whole text anew.
  void SetText(std::string text);
  // Replaces `length` bytes at `at` (both clamped to the text) with `with`, and reads it again.
  void Replace(std::size_t at, std::size_t length, std::string_view with);

  std::optional<TaskPlace> TaskAt(int line) const { return TaskAtLine(read_.test, line); }

 private:
  std::string text_;
  content::GiftRead read_;
};

// The file's text as the editor holds it: the byte order mark dropped, CR LF and CR made '\n';
// `crlf` tells whether the file had CR LF line ends, so that saving keeps them.
std::string EditorText(std::string_view bytes, bool* crlf = nullptr, bool* bom = nullptr);
// The bytes saved: the editor's text with the line ends and the byte order mark asked for.
std::string FileBytes(std::string_view text, bool crlf, bool bom);

// What the editor's toolbar inserts.
enum class Construct { Fraction, Power, Root, Index, Brackets, System, Question };

// The text that replaces the selection (or is put at the cursor when nothing is selected) and
// what is selected after it, as byte offsets into `text`: an empty slot to type in, or the
// cursor after the construct when the selection became its content.
struct Insertion {
  std::size_t at = 0;  // a question's place; a construct replaces the selection
  std::string text;
  std::size_t selectFrom = 0;
  std::size_t selectTo = 0;
};

// A formula's construct, the selection its content; wrapped in \( … \) when not typed inside a
// formula, so that it is read as one.
Insertion InsertConstruct(Construct construct, std::string_view selected, bool inFormula);
// A new question's skeleton at `at`, set apart from the questions before and after it by
// blank lines, its prompt selected to be typed over.
Insertion InsertQuestion(std::string_view text, std::size_t at);

// Whether the byte offset `at` of a test file's text is inside a formula, \( … \) or $$ … $$.
bool InFormula(std::string_view text, std::size_t at);

// A new test: one variant with one task, to be written over.
std::string EmptyTestTemplate();

}  // namespace journal
