#include "Rollover.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Details.h"
#include "Journal.h"
#include "OwnTests.h"
#include "Pairing.h"
#include "record/Folder.h"

namespace journal {

namespace {

// How often rez.txt is opened again when it is found renamed once its lock is held.
constexpr int kOpensOfMovedFile = 8;
// Names tried for one school year before giving up: "rez-2025-2026", then " (2)" to this.
constexpr int kArchiveNames = 100;

// The year and the month of "2026-05-21T10:15:03.120+03:00"; false when it is no such time.
bool YearMonth(std::string_view timestamp, int& year, int& month) {
  int day = 0;
  return timestamp.size() >= 10 &&
         std::sscanf(std::string(timestamp.substr(0, 10)).c_str(), "%4d-%2d-%2d", &year, &month,
                     &day) == 3 &&
         year >= 1900 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The calendar year and month of a moment, in local time.
void LocalYearMonth(std::time_t when, int& year, int& month) {
  // Days since 1970 to the civil calendar (the proleptic Gregorian one).
  const std::int64_t local =
      static_cast<std::int64_t>(when) + platform::UtcOffsetMinutes(when) * 60;
  std::int64_t days = (local >= 0 ? local : local - 86399) / 86400 + 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shifted = (5 * dayOfYear + 2) / 153;  // from March
  month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

std::string StemOf(int firstYear, int copy) {
  std::string stem = "rez-" + std::to_string(firstYear) + "-" + std::to_string(firstYear + 1);
  return copy <= 1 ? stem : stem + " (" + std::to_string(copy) + ")";
}

// Reads a whole file held open.
platform::Error ReadAll(platform::SharedFile& file, std::string& bytes) {
  std::int64_t size = 0;
  if (const platform::Error error = file.Size(size)) {
    return error;
  }
  return file.ReadAt(0, static_cast<std::size_t>(size), bytes);
}

// The names of files, as a teacher reads them in a sentence: a few, then how many more.
std::string NameList(const std::vector<std::string>& names) {
  constexpr std::size_t kShown = 5;
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
    text += (i == 0 ? "" : ", ") + names[i];
  }
  if (names.size() > kShown) {
    text += " и ещё " + std::to_string(names.size() - kShown);
  }
  return text;
}

// Files beside rez.txt that hold tests and could not be gathered into it.
std::vector<std::string> LeftBeside(const std::string& resultsPath) {
  const OwnTests own = ReadOwnTests(resultsPath);
  std::vector<std::string> names = own.unreadable;
  for (const OwnTest& test : own.tests) {
    names.push_back(test.name);
  }
  for (const std::string& name : own.gathered) {
    names.push_back(name);
  }
  return names;
}

}  // namespace

int SchoolYearOf(int year, int month) {
  return month >= 9 ? year : year - 1;
}

ArchiveName NameArchive(std::string_view results, std::string_view details, std::time_t lastWritten,
                        const std::function<bool(const std::string& name)>& taken) {
  ArchiveName name;
  const Document document = Document::Parse(std::string(results));
  name.records = document.recordCount() > 0;
  if (!name.records) {
    return name;
  }
  const std::vector<Details> attempts = ParseDetails(details);
  const Pairing pairs = Pair(document, attempts);
  std::string latest;  // "YYYY-MM" of the latest attempt shown
  for (const int attempt : pairs.attemptOf) {
    if (attempt < 0) {
      continue;
    }
    const Details& shown = attempts[static_cast<std::size_t>(attempt)];
    int year = 0;
    int month = 0;
    if (YearMonth(shown.started, year, month) || YearMonth(shown.finished, year, month)) {
      char key[16];
      std::snprintf(key, sizeof key, "%04d-%02d", year, month);
      latest = std::max(latest, std::string(key));
    }
  }
  int year = 0;
  int month = 0;
  name.fromDates = !latest.empty();
  if (name.fromDates) {
    std::sscanf(latest.c_str(), "%4d-%2d", &year, &month);
  } else {
    LocalYearMonth(lastWritten, year, month);
  }
  name.firstYear = SchoolYearOf(year, month);
  for (int copy = 1; copy <= kArchiveNames; ++copy) {
    const std::string stem = StemOf(name.firstYear, copy);
    if (!taken(stem + ".txt") && !taken(stem + ".jsonl")) {
      name.stem = stem;
      break;
    }
  }
  return name;
}

namespace {

// The archive's name for the files as they are now: their bytes, and what stands beside them.
ArchiveName NameNow(const std::string& resultsPath, std::string_view results,
                    std::string_view details) {
  std::time_t written = std::time(nullptr);
  platform::ModifiedAt(resultsPath, written);
  const std::string folder = platform::FolderOf(resultsPath);
  return NameArchive(results, details, written, [&folder](const std::string& name) {
    return platform::Exists(platform::Join(folder, name));
  });
}

// Only the file the test program writes begins a new year: an archive or a copy is left alone.
std::string NotResultsFile(const std::string& path) {
  std::string name = platform::NameOf(path);
  for (char& c : name) {
    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (name == "rez.txt") {
    return {};
  }
  return "Новый учебный год начинается с файла rez.txt, в который пишет тест, а открыт файл " +
         platform::NameOf(path) + ".";
}

std::string NoRecords(const std::string& path) {
  return "В файле " + path + " нет ни одной записи: начинать новый учебный год не нужно.";
}

std::string NoName(const ArchiveName& name) {
  return "Все имена для архива " + StemOf(name.firstYear, 1) + " заняты, до " +
         StemOf(name.firstYear, kArchiveNames) + ". Переименуйте или удалите старые архивы.";
}

}  // namespace

RolloverPlan PlanRollover(const std::string& resultsPath) {
  RolloverPlan plan;
  plan.results = resultsPath;
  const std::string detailsPath = record::DetailsFilePath(resultsPath);
  if (plan.message = NotResultsFile(resultsPath); !plan.message.empty()) {
    return plan;
  }
  const platform::ReadResult results = platform::ReadWhole(resultsPath, kMaxFileBytes);
  if (results.error) {
    plan.message = results.error.Missing()
                       ? "Файла " + resultsPath + " нет: начинать новый учебный год не нужно."
                       : "Не удалось прочитать файл " + resultsPath + ": " +
                             platform::Reason(results.error.kind, platform::NameOf(resultsPath)) +
                             ".";
    return plan;
  }
  const OwnTests own = ReadOwnTests(resultsPath);
  plan.ownFiles = own.tests.size();
  const platform::ReadResult details = platform::ReadWhole(detailsPath, kMaxFileBytes);
  if (!details.error) {
    plan.details = detailsPath;
  }
  // The tests of files of their own are gathered first: their dates count too.
  plan.name = NameNow(resultsPath, results.bytes + own.records,
                      (details.error ? "" : details.bytes) + own.details);
  if (!plan.name.records) {
    plan.message = NoRecords(resultsPath);
    return plan;
  }
  if (plan.name.stem.empty()) {
    plan.message = NoName(plan.name);
    return plan;
  }
  const std::string folder = platform::FolderOf(resultsPath);
  plan.archive = platform::Join(folder, plan.name.stem + ".txt");
  plan.archiveDetails = platform::Join(folder, plan.name.stem + ".jsonl");
  plan.ok = true;
  return plan;
}

RolloverOutcome Rollover(const std::string& resultsPath, std::chrono::milliseconds wait) {
  RolloverOutcome outcome;
  outcome.results = resultsPath;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const std::string folder = platform::FolderOf(resultsPath);
  const std::string detailsPath = record::DetailsFilePath(resultsPath);
  const auto fail = [&outcome](platform::Error error, const std::string& file) {
    outcome.error = error.kind;
    outcome.systemCode = error.code;
    outcome.problemFile = file;
    outcome.archive.clear();
    outcome.archiveDetails.clear();
    return outcome;
  };

  if (outcome.refusal = NotResultsFile(resultsPath); !outcome.refusal.empty()) {
    return outcome;
  }
  // Tests kept in files of their own belong to the year that ends: they go into rez.txt first,
  // and one that cannot would be counted in the next year, so nothing is renamed then.
  if (!OwnTestsSignature(resultsPath).empty()) {
    outcome.gathered = true;
    outcome.gathering = GatherOwnFiles(resultsPath, wait);
    if (!outcome.gathering.All()) {
      const std::vector<std::string> left = LeftBeside(resultsPath);
      outcome.refusal = outcome.gathering.DescribeInRussian();
      if (!left.empty()) {
        outcome.refusal += "\nНе собраны в rez.txt файлы результатов: " + NameList(left) + ".";
      }
      return outcome;
    }
  }

  platform::SharedFile log;
  for (int opened = 1;; ++opened) {
    if (const platform::Error error = log.Open(resultsPath, deadline, false)) {
      if (error.Missing()) {
        outcome.refusal = "Файла " + resultsPath + " нет: начинать новый учебный год не нужно.";
        return outcome;
      }
      return fail(error, resultsPath);
    }
    if (!log.readable()) {
      return fail({platform::ErrorKind::NoPermission, 0}, resultsPath);
    }
    // Where the file system cannot lock, pupils' saves go into files of their own, never into
    // rez.txt, so it is renamed unlocked. Under Wine the lock reopens the file by the name it
    // was opened by: one renamed since may be gone by that name.
    const platform::Error locked = log.Lock(deadline);
    if (locked && !locked.Missing()) {
      return fail(locked, resultsPath);
    }
    if (!locked && !log.Moved()) {
      break;
    }
    log.Close();
    if (opened == kOpensOfMovedFile) {
      return fail({platform::ErrorKind::Busy, 0}, resultsPath);
    }
  }
  std::string results;
  if (const platform::Error error = ReadAll(log, results)) {
    return fail(error, resultsPath);
  }
  const platform::Kind detailsKind = platform::KindOf(detailsPath);
  if (detailsKind == platform::Kind::Other) {
    return fail({platform::ErrorKind::NotAFile, 0}, detailsPath);
  }
  std::string details;
  if (detailsKind == platform::Kind::File) {
    if (const platform::Error error = platform::ReadWholeFile(detailsPath, details)) {
      return fail(error, detailsPath);
    }
  }
  ArchiveName name = NameNow(resultsPath, results, details);
  if (!name.records) {
    outcome.refusal = NoRecords(resultsPath);
    return outcome;
  }

  // rez.jsonl first: while rez.txt is locked no writer touches it, and a writer that creates a
  // new rez.txt once the old one is renamed finds no old rez.jsonl to write its details to.
  // A name taken meanwhile by someone else is passed for the next.
  platform::Backoff backoff(deadline);
  for (int passed = 0;;) {
    if (name.stem.empty()) {
      outcome.refusal = NoName(name);
      return outcome;
    }
    outcome.archive = platform::Join(folder, name.stem + ".txt");
    outcome.archiveDetails =
        detailsKind == platform::Kind::File ? platform::Join(folder, name.stem + ".jsonl") : "";
    bool taken = false;
    platform::Error error;
    std::string failed = detailsPath;
    if (!outcome.archiveDetails.empty()) {
      error = platform::RenameNew(detailsPath, outcome.archiveDetails, taken);
    }
    if (!error) {
      failed = resultsPath;
      error = platform::RenameNew(resultsPath, outcome.archive, taken);
      if (error && !outcome.archiveDetails.empty()) {
        bool back = false;
        if (platform::RenameNew(outcome.archiveDetails, detailsPath, back)) {
          // Cannot happen while the lock is held, short of the disk failing: said, not hidden.
          return fail(error, outcome.archiveDetails);
        }
      }
    }
    if (!error) {
      break;
    }
    if (taken && ++passed < kArchiveNames) {
      name = NameNow(resultsPath, results, details);
      continue;
    }
    // A program that holds a file without sharing its renaming (an older test program, an
    // editor) is waited out until the deadline.
    if (error.kind != platform::ErrorKind::Busy || !backoff.Wait()) {
      return fail(error, failed);
    }
  }
  // The mark a writer holding the old file reads through its handle; without it the writer
  // still compares the file's name or identity, so a mark refused is no failure.
  platform::MarkReadOnly(outcome.archive);
  if (!outcome.archiveDetails.empty()) {
    platform::MarkReadOnly(outcome.archiveDetails);
  }
  log.Close();
  return outcome;
}

std::string RolloverOutcome::DescribeInRussian() const {
  if (!refusal.empty()) {
    return refusal + "\nФайлы не переименованы.";
  }
  if (!Done()) {
    const std::string name = platform::NameOf(problemFile.empty() ? results : problemFile);
    std::string text =
        "Новый учебный год не начат: " + platform::Reason(error, name) + " (файл " + name + ")";
    if (systemCode != 0) {
      text += " (код " + std::to_string(systemCode) + ")";
    }
    return text + ". Файлы остались на месте под прежними именами.";
  }
  std::string text;
  if (gathered) {
    text = gathering.DescribeInRussian() + "\n";
  }
  text += "Результаты прошлого учебного года сохранены в файле " + archive;
  if (!archiveDetails.empty()) {
    text += ", подробности ответов — в " + platform::NameOf(archiveDetails);
  }
  return text + ". Новый файл " + platform::NameOf(results) +
         " появится с первым результатом нового учебного года.";
}

}  // namespace journal
