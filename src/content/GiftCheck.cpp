/*
 * Reads a test file whole, has ReadGiftTest parse it, and gathers the errors, the summary and the
 * exit code for the caller to print, stopping early with code 2 when the file can't be read.
 */
#include "GiftCheck.h"

#include "GiftTest.h"
#include "platform/File.h"

namespace content {

namespace {

// A test of 4 variants of 30 tasks is some tens of kilobytes; a larger file is no test.
constexpr std::uint64_t kLargestTestFile = 4 << 20;

std::string Unreadable(const std::string& path, const platform::Error& error) {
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
    // The platform's own reason is kept for the remaining kinds, except Other, which gets a
    // general message.
    why = platform::Reason(error.kind, path);
    if (error.kind == platform::ErrorKind::Other) {
      why = "не удалось прочитать файл";
    }
  }
  return "Не удалось проверить " + path + ": " + why + ".\n";
}

}  // namespace

GiftCheck CheckGiftFile(const std::string& path) {
  GiftCheck check;
  const platform::ReadResult file = platform::ReadWhole(path, kLargestTestFile);
  if (file.error) {
    check.code = 2;
    check.err = Unreadable(path, file.error);
    return check;
  }
  const GiftRead read = ReadGiftTest(file.bytes);
  for (const GiftError& error : read.errors) {
    check.out += FormatGiftError(path, error) + '\n';
  }
  check.out += GiftSummary(read) + '\n';
  // Code 1 means the file was read but has errors; the summary is in the output either way.
  check.code = read.ok() ? 0 : 1;
  return check;
}

}  // namespace content
