/*
 * Splits and joins paths, paces retries up to a deadline, words failures in Russian, and appends
 * lines to a file whose last line may be unfinished. An append takes two steps: PlaceAtEnd
 * measures the file and works out what must come before the new line, then AppendAt writes both
 * and may cut the file back to the measured size on failure. The file must not grow between the
 * two, or that size no longer marks its end.
 */
#include "File.h"

#include <algorithm>
#include <thread>

namespace platform {

std::string Join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && (dir.back() == Separator() || dir.back() == '/')) {
    return dir + name;
  }
  return dir + Separator() + name;
}

std::string NameOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// The seed mixes thread and clock so that several waiters are unlikely to draw the same pauses and
// keep colliding.
Backoff::Backoff(Deadline deadline)
    : deadline_(deadline),
      random_(static_cast<unsigned>(
          std::hash<std::thread::id>{}(std::this_thread::get_id()) ^
          static_cast<std::size_t>(std::chrono::steady_clock::now().time_since_epoch().count()))) {}

bool Backoff::Wait() {
  const auto now = std::chrono::steady_clock::now();
  if (now >= deadline_) {
    return false;
  }
  std::uniform_real_distribution<double> spread(0.5, 1.5);
  const auto pause = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::duration<double, std::micro>(pauseUs_ * spread(random_)));
  // The sleep is clipped to the time left. True is returned even when that reaches the deadline,
  // so the caller gets one last try before the next call returns false.
  std::this_thread::sleep_for(
      std::min<std::chrono::steady_clock::duration>(pause, deadline_ - now));
  // The base pause stops growing at 50 ms; the random factor applies on top, so late pauses run
  // from 25 to 75 ms.
  pauseUs_ = std::min(pauseUs_ * 1.5, 50000.0);
  return true;
}

std::string Reason(ErrorKind kind, const std::string& file) {
  switch (kind) {
    case ErrorKind::None:
      return "ошибки нет";
    case ErrorKind::FolderMissing:
      return "папка программы не найдена, и папку для результатов нельзя создать";
    case ErrorKind::NoPermission:
      return "нет прав на запись в файл или в его папку";
    case ErrorKind::ReadOnly:
      return "диск или папка доступны только для чтения";
    case ErrorKind::DiskFull:
      return "на диске нет места";
    case ErrorKind::QuotaExceeded:
      return "превышена квота: место на диске, отведённое этой учётной записи, занято";
    case ErrorKind::Busy:
      return "файл слишком долго занят другим компьютером или программой";
    case ErrorKind::NotAFile:
      return "вместо файла " + file + " находится не файл";
    case ErrorKind::ShareUnreachable:
      return "сетевая папка или диск не отвечает";
    case ErrorKind::ShareDropped:
      return "связь с сетевой папкой прервалась";
    case ErrorKind::DeviceError:
      return "сбой чтения или записи на диске или в сети";
    case ErrorKind::FileInPlaceOfFolder:
      return "на месте папки rezultat находится файл";
    case ErrorKind::ReadOnlyFile:
      return "файл помечен как доступный только для чтения";
    case ErrorKind::PathTooLong:
      return "путь к папке результатов слишком длинный";
    case ErrorKind::TooLarge:
      return "файл " + file + " слишком велик";
    case ErrorKind::Other:
      break;
  }
  return "непредвиденная ошибка записи";
}

namespace {

// What goes before a line so that it starts a line of its own.
Error LineEndBefore(SharedFile& log, std::int64_t size, const std::string& end, std::string& heal) {
  heal.clear();
  if (size == 0) {
    return {};
  }
  std::string tail;
  if (const Error error = log.ReadAt(size - 1, 1, tail)) {
    return error;
  }
  if (tail == "\n") {
    return {};
  }
  // A lone CR is half of a CR LF, so only the LF is added. For a 120-byte file ending in CR, the
  // new line then starts at offset 121.
  heal = tail == "\r" ? "\n" : end;
  return {};
}

}  // namespace

Placement PlaceAtEnd(SharedFile& file, const std::string& lineEnd) {
  Placement placed;
  placed.error = file.Size(placed.size);
  if (!placed.error) {
    placed.error = LineEndBefore(file, placed.size, lineEnd, placed.heal);
  }
  placed.offset = placed.size + static_cast<std::int64_t>(placed.heal.size());
  return placed;
}

Error AppendAt(SharedFile& file, const Placement& placed, const std::string& bytes, bool& cutBack) {
  cutBack = false;
  const Error error = file.Append(placed.heal + bytes);
  if (error) {
    // Without the lock another writer may have added data past the measured size, and truncating
    // would destroy it, so the file is left as it is and cutBack stays false.
    cutBack = file.locked() && !file.TruncateTo(placed.size);
  }
  return error;
}

ReadResult ReadWhole(const std::string& path, std::uint64_t limit) {
  return ReadFrom(path, 0, limit);
}

}  // namespace platform
