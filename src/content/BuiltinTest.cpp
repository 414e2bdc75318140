/*
 * Builds the built-in test from the question bank and the answer key, and saves it as a test file.
 * Builtin() goes through variants and tasks, making each prompt, question and option into text and
 * formula segments; WriteGift turns the result into text, which then gets a byte order mark and CR
 * LF line ends. ExportBuiltinTest compares those bytes with a file already at the path, or writes
 * them if there is none, and reports a code with a message.
 */
#include "BuiltinTest.h"

#include "GiftWriter.h"
#include "QuestionBank.h"
#include "TexNotation.h"
#include "TexWriter.h"
#include "platform/File.h"
#include "session/AnswerKey.h"

namespace content {

namespace {

constexpr int kTasks = 5;
constexpr int kVariants = 4;
// Larger than any test file; a file there that is larger is not this one.
constexpr std::uint64_t kLargestKept = 4 << 20;

// The formula is parsed back from the TeX just written rather than copied from the bank, so the
// segment's text and formula agree as they would after parsing that source.
Segment TexSegment(SegmentKind kind, const Formula& formula) {
  Segment s;
  s.kind = kind;
  s.text = WriteTex(formula);
  s.formula = ParseTex(s.text).formula;
  return s;
}

Segment TextSegment(std::string text) {
  return {SegmentKind::Text, std::move(text), {}};
}

// The prompt, with task 5's placeholder where the built-in window shows it: in the run of
// spaces kept for it.
RichText Prompt(const TaskContent& content) {
  const std::string& prompt = content.Prompt;
  // Two spaces in a row mark the place kept for the placeholder; single spaces between words don't
  // match.
  const std::size_t gap = prompt.find("  ");
  if (!content.Placeholder || gap == std::string::npos) {
    // With no gap the prompt stays one segment, and a placeholder, if there is one, follows it
    // after a space.
    RichText rich{TextSegment(prompt)};
    if (content.Placeholder) {
      rich.push_back(TextSegment(" "));
      rich.push_back(TexSegment(SegmentKind::InlineFormula, *content.Placeholder));
    }
    return rich;
  }
  const std::size_t after = prompt.find_first_not_of(' ', gap);
  // The whole run shrinks to one space on each side of the formula. For "a:   b" the gap is at 2
  // and the text resumes at 5, giving "a: ", the formula and " b". If the run ends the prompt,
  // substr from prompt.size() is valid and empty.
  return {TextSegment(prompt.substr(0, gap + 1)),
          TexSegment(SegmentKind::InlineFormula, *content.Placeholder),
          TextSegment(" " + prompt.substr(after == std::string::npos ? prompt.size() : after))};
}

GiftTest Builtin() {
  const QuestionBank& bank = QuestionBank::Instance();
  GiftTest test;
  test.title = "Степень с целым показателем, 8 класс";
  for (int v = 1; v <= kVariants; ++v) {
    GiftVariant variant;
    variant.number = v;
    for (int t = 1; t <= kTasks; ++t) {
      // Task comes first and variant second, here and in AnswerKey, although the loops nest the
      // other way round.
      const TaskContent& content = bank.Get(t, v);
      GiftTask task;
      task.name = "Задание " + std::to_string(t);
      task.prompt = Prompt(content);
      // The question follows the prompt's own segments as a displayed formula.
      task.prompt.push_back(TexSegment(SegmentKind::DisplayFormula, content.Question));
      for (int n = 1; n <= 4; ++n) {
        GiftOption option;
        // Option numbers run from 1, as the answer key's do, while the Options index starts at 0.
        option.content = {TexSegment(SegmentKind::InlineFormula,
                                     content.Options[static_cast<std::size_t>(n - 1)])};
        // A key of 3 marks the third option right and the other three wrong.
        option.right = n == session::AnswerKey(t, v);
        task.options.push_back(std::move(option));
      }
      variant.tasks.push_back(std::move(task));
    }
    test.variants.push_back(std::move(variant));
  }
  return test;
}

// Why a file could not be written, in words for a teacher.
std::string WriteReason(const platform::Error& error, const std::string& path) {
  // The phrases are clauses: the caller puts notWritten before them and a full stop after.
  switch (error.kind) {
    case platform::ErrorKind::FolderMissing:
      return "папки, в которую он записывается, нет";
    case platform::ErrorKind::NoPermission:
      return "нет прав на запись в эту папку";
    case platform::ErrorKind::FileInPlaceOfFolder:
      return "в пути к нему на месте папки стоит файл";
    case platform::ErrorKind::PathTooLong:
      return "путь слишком длинный";
    case platform::ErrorKind::NotAFile:
      return "на этом месте не файл";
    case platform::ErrorKind::Other:
      return "не удалось записать файл";
    default:
      return platform::Reason(error.kind, platform::NameOf(path));
  }
}

}  // namespace

std::string BuiltinTestFile() {
  const std::string lf = WriteGift(
      Builtin(),
      {
          "",
          "Встроенный тест программы, записанный как файл своего теста: 4 варианта по 5 заданий.",
          "Шкалы оценок нет: тест из пяти заданий оценивается, как встроенный, числом верных",
          "ответов. Проверка файла: mathtest --check ИМЯ-ФАЙЛА",
      });
  std::string out = "\xEF\xBB\xBF";
  out.reserve(lf.size() + lf.size() / 16 + 3);
  for (const char c : lf) {
    // Each LF grows a CR before it, which relies on WriteGift's text having bare LFs; a CR already
    // there would be doubled.
    out += c == '\n' ? "\r\n" : std::string(1, c);
  }
  return out;
}

BuiltinExport ExportBuiltinTest(const std::string& path) {
  BuiltinExport result;
  const std::string bytes = BuiltinTestFile();
  const std::string notWritten = "Встроенный тест не записан в " + path + ": ";
  if (platform::Exists(path)) {
    const platform::ReadResult old = platform::ReadWhole(path, kLargestKept);
    // A folder or device gets its own message, since the advice needed is to give a file name, not
    // a different one.
    if (old.error && old.error.kind == platform::ErrorKind::NotAFile) {
      result.code = 2;
      result.err = notWritten + "это не файл, а папка или устройство. Укажите имя файла.\n";
      return result;
    }
    // Any other read error, such as a file over the limit, is treated like different contents and
    // refuses the export. Equal bytes pass on to the success message with nothing written.
    if (old.error || old.bytes != bytes) {
      result.code = 2;
      result.err = notWritten +
                   "такой файл уже есть, а поверх него тест не пишется, чтобы не потерять то, "
                   "что в нём. Укажите другое имя файла.\n";
      return result;
    }
  } else if (const platform::Error error = platform::WriteReplacing(path, bytes)) {
    result.code = 2;
    result.err = notWritten + WriteReason(error, path) + ".\n";
    return result;
  }
  result.out = "Встроенный тест записан в " + path + ": 4 варианта по 5 заданий.\n";
  return result;
}

}  // namespace content
