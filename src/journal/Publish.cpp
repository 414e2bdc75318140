/*
 * Turns a teacher's test file into a published one and reports the result as a Russian message for
 * the user. The work is a chain of checks, each returning early with its own message: the source
 * must load and be free of errors, then the target must have an acceptable name and be neither the
 * source nor some unrelated file. Writing comes last, so a refusal at any check leaves whatever
 * stands at the target untouched.
 */
#include "Publish.h"

#include "Journal.h"
#include "content/GiftCheck.h"
#include "content/PublishedTest.h"
#include "content/TestFile.h"
#include "platform/File.h"

namespace journal {

// Only a dot past the first character of the file name starts an extension. In "a.b/test" the last
// dot belongs to the folder and in "a/.gift" it opens the name, so both keep their whole path and
// the extension is appended.
std::string PublishedPathOf(const std::string& giftPath) {
  const std::size_t name = giftPath.find_last_of("/\\") + 1;  // npos + 1 is 0
  const std::size_t dot = giftPath.rfind('.');
  const std::string stem =
      dot != std::string::npos && dot > name ? giftPath.substr(0, dot) : giftPath;
  return stem + std::string(content::kPublishedExtension);
}

PublishOutcome PublishTest(const std::string& outPath, const std::string& giftPath) {
  PublishOutcome outcome;
  const std::string notWritten = "Тест не опубликован: ";
  const content::TestFile test = content::LoadTestFile(giftPath);
  if (!test.error.empty()) {
    outcome.message = notWritten + "не удалось открыть " + giftPath + ": " + test.error + ".";
    return outcome;
  }
  std::vector<content::GiftError> errors = test.read.errors;
  // The problems of publishing are looked for only in a test that was read without errors.
  if (errors.empty()) {
    errors = content::PublishProblems(test.read.test);
  }
  if (!errors.empty()) {
    for (const content::GiftError& error : errors) {
      outcome.message += content::FormatGiftError(giftPath, error) + '\n';
    }
    outcome.message +=
        notWritten + "в файле " + giftPath + " " +
        content::CountOf(static_cast<int>(errors.size()), "ошибка", "ошибки", "ошибок") +
        ". Исправьте файл (его проверка: mathtest --check ФАЙЛ) и опубликуйте снова.";
    return outcome;
  }
  if (!content::IsPublishedPath(outPath)) {
    outcome.message = notWritten + "имя " + outPath +
                      " не кончается на .mtest, а программа теста находит рядом с собой только "
                      "такие файлы. Выберите имя с расширением .mtest.";
    return outcome;
  }
  if (platform::SameFile(outPath, giftPath)) {
    outcome.message = notWritten + "нельзя записать его поверх самого файла теста " + outPath + ".";
    return outcome;
  }
  if (platform::Exists(outPath)) {
    // An existing file may be replaced only if it reads as a published test. One that can't be
    // read, or is over the size limit, is refused too, since its contents can't be judged.
    const platform::ReadResult old = platform::ReadWhole(outPath, content::kLargestTestFile);
    if (old.error || !content::LooksPublished(old.bytes)) {
      outcome.message = notWritten + "файл " + outPath +
                        " уже есть, и это не опубликованный тест; поверх него тест не "
                        "записывается, чтобы не потерять то, что в нём. Выберите другое имя.";
      return outcome;
    }
  }
  const std::string bytes = content::WritePublishedTest(test.read.test, content::NewSalt());
  if (const platform::Error error = platform::WriteReplacing(outPath, bytes)) {
    outcome.message =
        notWritten + "не удалось записать файл " + outPath + ": " + ReasonInWords(error.code) + ".";
    return outcome;
  }
  // Set only once the write has succeeded.
  outcome.ok = true;
  const content::GiftTest& read = test.read.test;
  outcome.message =
      "Тест опубликован в " + outPath + ": " +
      content::CountOf(static_cast<int>(read.variants.size()), "вариант", "варианта", "вариантов") +
      " по " + content::CountOf(read.TaskCount(), "заданию", "задания", "заданий") +
      ". Положите этот файл рядом с программой теста, а файл .gift оставьте у "
      "себя: в нём видны верные ответы.";
  return outcome;
}

}  // namespace journal
