/*
 * Produces the built-in test as the text of a test file and saves it at a path the caller names.
 * The bank's test gets a title, task names and TeX sources, WriteGift turns it into text, and that
 * text gains a byte order mark and CR LF line ends. The export builds these bytes first, since it
 * both compares them with a file already at the path and writes them when there is none. The
 * outcome comes back as a code with a message in Russian.
 */
#include "BuiltinExport.h"

#include "GiftWriter.h"
#include "QuestionBank.h"
#include "TexWriter.h"
#include "platform/File.h"

namespace content {

namespace {

// Larger than any test file; a file there that is larger is not this one.
constexpr std::uint64_t kLargestKept = 4 << 20;

// The parsed formula is the source here: the segment's text is overwritten with TeX made from it,
// while plain text segments stay as they are.
void InTex(RichText& rich) {
  for (Segment& s : rich) {
    if (s.kind != SegmentKind::Text) {
      s.text = WriteTex(s.formula);
    }
  }
}

// The built-in test as the bank has it, its tasks named, each formula's source in TeX.
GiftTest Exported() {
  GiftTest test = BuiltInTest();
  test.title = "Степень с целым показателем, 8 класс";
  for (GiftVariant& variant : test.variants) {
    for (std::size_t t = 0; t < variant.tasks.size(); ++t) {
      GiftTask& task = variant.tasks[t];
      task.name = "Задание " + std::to_string(t + 1);
      InTex(task.prompt);
      for (GiftOption& option : task.options) {
        InTex(option.content);
      }
    }
  }
  return test;
}

// Why a file could not be written, in words for a teacher.
std::string WriteReason(const platform::Error& error, const std::string& path) {
  // Each phrase finishes the sentence begun by notWritten in ExportBuiltinTest, hence no capital
  // and no full stop; kinds not listed use the platform's own wording.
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
      Exported(),
      {
          "",
          "Встроенный тест программы, записанный как файл своего теста: 4 варианта по 5 заданий.",
          "Шкалы оценок нет: тест из пяти заданий оценивается, как встроенный, числом верных",
          "ответов. Проверка файла: mathtest --check ИМЯ-ФАЙЛА",
      });
  std::string out = "\xEF\xBB\xBF";
  // Room for the 3 bytes of the mark plus a sixteenth for the added CRs: 1600 bytes reserve 1703.
  // A low estimate costs just a reallocation.
  out.reserve(lf.size() + lf.size() / 16 + 3);
  for (const char c : lf) {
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
    if (old.error && old.error.kind == platform::ErrorKind::NotAFile) {
      result.code = 2;
      result.err = notWritten + "это не файл, а папка или устройство. Укажите имя файла.\n";
      return result;
    }
    // A file that can't be read within the limit counts as different, so it is kept. Identical
    // bytes fall through to the success message without a write, so repeating an export succeeds.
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
