/*
 * Reads a test file, checks it and gathers the printed report with an exit code. A failed read
 * ends early with code 2 and a worded reason; otherwise the errors and a summary go to out, and
 * the code is 0 or 1.
 */
#include "GiftCheck.h"

#include "GiftTest.h"
#include "TestFile.h"
#include "platform/File.h"

namespace content {

std::string WhyUnreadable(const std::string& path, const platform::Error& error) {
  std::string why;
  if (error.Missing()) {
    why = "файл не найден";
  } else if (error.kind == platform::ErrorKind::NoPermission) {
    why = "нет прав на чтение файла";
  } else if (error.kind == platform::ErrorKind::NotAFile) {
    why = "это не файл";
  } else if (error.kind == platform::ErrorKind::TooLarge) {
    why = "файл больше 4 МБ, это не файл теста";
  } else {
    why = platform::Reason(error.kind, path);
    // Other gets a general phrase in place of the platform's wording, which is kept for the
    // remaining kinds.
    if (error.kind == platform::ErrorKind::Other) {
      why = "не удалось прочитать файл";
    }
  }
  return why;
}

GiftCheck CheckGiftFile(const std::string& path) {
  GiftCheck check;
  const platform::ReadResult file = platform::ReadWhole(path, kLargestTestFile);
  if (file.error) {
    check.code = 2;
    check.err = "Не удалось проверить " + path + ": " + WhyUnreadable(path, file.error) + ".\n";
    return check;
  }
  const GiftRead read = ReadTestBytes(path, file.bytes);
  for (const GiftError& error : read.errors) {
    check.out += FormatGiftError(path, error) + '\n';
  }
  // Added even when there are no errors, so a file that was read leaves out non-empty.
  check.out += GiftSummary(read) + '\n';
  check.code = read.ok() ? 0 : 1;
  return check;
}

}  // namespace content
