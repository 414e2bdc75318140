#include "Xlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

#include "Collation.h"
#include "Columns.h"
#include "Summary.h"
#include "platform/File.h"
#include "text/Utf8.h"

namespace journal {

namespace {

// libxlsxwriter writes a workbook to a path only: it is made in the temporary folder and read
// back, so that the export reaches its place through the same guarded write as the others.
std::string TemporaryPath() {
  // Without a temporary folder the current one is used. The salt keeps exports made at the same
  // time from sharing a name; the file itself is not created here.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  std::random_device random;
  const auto salt =
      static_cast<unsigned long long>(random()) ^
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  const std::filesystem::path path = (error ? std::filesystem::path(".") : folder) /
                                     ("mathtest-journal-" + std::to_string(salt) + ".xlsx");
  // Goes through UTF-8 explicitly, since a plain narrow string would depend on the system's code
  // page on Windows and could lose Cyrillic folder names. RemoveFile turns it back the same way.
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

void RemoveFile(const std::string& utf8) {
  // A file that cannot be removed is left behind; that does not make the export fail.
  std::error_code ignored;
  std::filesystem::remove(std::filesystem::path(std::u8string(utf8.begin(), utf8.end())), ignored);
}

constexpr double kRecordWidths[kColumnCount] = {7, 22, 16, 8, 9, 12, 14, 8, 8};
constexpr double kAttemptWidth = 13;
constexpr double kTakenWidths[kTakenColumnCount] = {11, 8, 13, 16};

// How wide a column of `width` characters prints, in pixels at 96 to the inch: as a
// spreadsheet sizes it in its default font, seven pixels a character and five of padding.
double Pixels(double width) {
  return width * 7 + 5;
}

// A sheet prints on A4, as wide as the page and as many pages long as it takes, its header row
// on every page; landscape when its columns (`pixels` wide) would not fit across a portrait one.
void SetUpPage(lxw_worksheet* sheet, double pixels) {
  constexpr double kPortraitPixels = (8.27 - 2 * 0.7) * 96;  // A4 within the default margins
  worksheet_set_paper(sheet, 9);                             // A4
  if (pixels > kPortraitPixels) {
    worksheet_set_landscape(sheet);
  } else {
    worksheet_set_portrait(sheet);
  }
  // One page across; the 0 sets no limit on pages down, so a long list is not shrunk to fit a
  // single page.
  worksheet_fit_to_pages(sheet, 1, 0);
  worksheet_repeat_rows(sheet, 0, 0);
}

// The records' sheet: the nine columns of a record, which attempt of its pupil it is, with
// the attempts file when, how long and where its test was taken, and with several files merged
// the file it came from.
void WriteRecords(lxw_workbook* book, lxw_format* bold, const Document& document,
                  const std::vector<std::size_t>& rows, const Shown& shown) {
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Записи");
  lxw_format* text = workbook_add_format(book);
  format_set_num_format(text, "@");  // what a teacher types in later stays text too
  // The attempt's number, shown as the window marks it; a first attempt has none.
  lxw_format* attempt = workbook_add_format(book);
  format_set_num_format(attempt, "0\"-я попытка\"");
  format_set_font_color(attempt, 0x5A5A5A);
  lxw_format* date = workbook_add_format(book);
  format_set_num_format(date, "dd.mm.yyyy");
  lxw_format* start = workbook_add_format(book);
  format_set_num_format(start, "hh:mm");
  lxw_format* duration = workbook_add_format(book);
  format_set_num_format(duration, "[m]:ss");  // minutes and seconds, as the window shows it

  double pixels = 0;
  const auto column = [&](lxw_col_t at, const char* title, double width, lxw_format* format) {
    worksheet_set_column(sheet, at, at, width, format);
    worksheet_write_string(sheet, 0, at, title, bold);
    pixels += Pixels(width);
  };
  for (int c = 0; c < kColumnCount; ++c) {
    column(static_cast<lxw_col_t>(c), ColumnTitle(static_cast<Column>(c)), kRecordWidths[c],
           IsTextColumn(static_cast<Column>(c)) ? text : nullptr);
  }
  constexpr auto kAttempt = static_cast<lxw_col_t>(kColumnCount);
  column(kAttempt, "Попытка", kAttemptWidth, attempt);
  const bool taken = shown.HasDetails();
  const auto at = [](TakenColumn c) {
    return static_cast<lxw_col_t>(kAttempt + 1 + static_cast<int>(c));
  };
  if (taken) {
    lxw_format* const formats[kTakenColumnCount] = {date, start, duration, text};
    for (int c = 0; c < kTakenColumnCount; ++c) {
      column(at(static_cast<TakenColumn>(c)), TakenColumnTitle(static_cast<TakenColumn>(c)),
             kTakenWidths[c], formats[c]);
    }
  }
  // With several files merged, the file of each record last, as in the window.
  const bool named = shown.HasFiles();
  const auto fileAt = static_cast<lxw_col_t>((taken ? at(TakenColumn::Computer) : kAttempt) + 1);
  if (named) {
    // As wide as the longest name, within reason: a deeper path goes on past the cell's edge.
    std::size_t longest = 0;
    for (const std::string& name : shown.files) {
      longest = std::max(longest, text::DecodeUtf8(name).size());
    }
    column(fileAt, kFileColumnTitle, std::clamp(static_cast<double>(longest) + 2, 10.0, 40.0),
           text);
  }
  worksheet_freeze_panes(sheet, 1, 0);
  SetUpPage(sheet, pixels);

  std::vector<int> counted;
  if (shown.attemptNumbers.empty()) {
    counted = AttemptNumbers(document);
  }
  const std::vector<int>& numbers = shown.attemptNumbers.empty() ? counted : shown.attemptNumbers;
  lxw_row_t row = 1;
  for (const std::size_t i : rows) {
    const Entry& e = document.entries()[i];
    if (!e.isRecord) {
      continue;
    }
    for (int c = 0; c < kColumnCount; ++c) {
      const auto column = static_cast<Column>(c);
      const std::string cell = CellText(document, e, column);
      if (IsTextColumn(column)) {
        // A text cell is never read as a formula or a number, so "=1+1" and "01" stay as typed.
        worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), cell.c_str(), text);
      } else {
        worksheet_write_number(sheet, row, static_cast<lxw_col_t>(c), std::stod(cell), nullptr);
      }
    }
    if (i < numbers.size() && numbers[i] > 1) {
      worksheet_write_number(sheet, row, kAttempt, numbers[i], attempt);
    }
    if (const Details* details = taken ? shown.DetailsOf(i) : nullptr) {
      record::WallTime wall;
      if (details->StartWallTime(wall)) {
        // Real dates and times, so that a spreadsheet sorts and counts by them.
        lxw_datetime day{wall.year, wall.month, wall.day, 0, 0, 0};
        lxw_datetime time{0, 0, 0, wall.hour, wall.minute, wall.second};
        worksheet_write_datetime(sheet, row, at(TakenColumn::Date), &day, date);
        worksheet_write_datetime(sheet, row, at(TakenColumn::Start), &time, start);
      }
      if (const double seconds = details->Seconds(); seconds >= 0) {
        worksheet_write_number(sheet, row, at(TakenColumn::Duration),
                               static_cast<double>(static_cast<long long>(seconds + 0.5)) / 86400,
                               duration);
      }
      if (!details->computer.empty()) {
        worksheet_write_string(sheet, row, at(TakenColumn::Computer), details->computer.c_str(),
                               text);
      }
    }
    if (named) {
      worksheet_write_string(sheet, row, fileAt, shown.FileOf(i).c_str(), text);
    }
    ++row;
  }
}

// A line of sums: its name, the pupils, with every attempt shown the attempts, the mean grade
// and how many had 0 to `spread` right.
void WriteSums(lxw_worksheet* sheet, lxw_row_t row, const std::string& name, const Sums& sums,
               bool everyAttempt, int spread, lxw_format* label, lxw_format* mean) {
  lxw_col_t c = 0;
  worksheet_write_string(sheet, row, c++, name.c_str(), label);
  worksheet_write_number(sheet, row, c++, sums.pupils, nullptr);
  if (everyAttempt) {
    worksheet_write_number(sheet, row, c++, sums.attempts, nullptr);
  }
  if (sums.attempts > 0) {
    worksheet_write_number(sheet, row, c, sums.meanGrade, mean);
  }
  ++c;
  for (int k = 0; k <= spread; ++k) {
    worksheet_write_number(sheet, row, c++, sums.rightAnswers[static_cast<std::size_t>(k)],
                           nullptr);
  }
}

// "1 правильный", "3 правильных": a column of the spread of right answers.
std::string RightTitle(int k) {
  return std::to_string(k) + (k % 10 == 1 && k % 100 != 11 ? " правильный" : " правильных");
}

// What the counts of right answers count: the attempts, or each pupil once by the attempt
// chosen, as the window's chart says.
std::string Counted(Attempts attempts, int spread) {
  const std::string columns =
      "Столбцы «" + RightTitle(0) + "» — «" + RightTitle(spread) + "» считают ";
  switch (attempts) {
    case Attempts::All:
      return columns + "попытки: показаны все попытки.";
    case Attempts::First:
      return columns + "учеников по первой попытке каждого.";
    case Attempts::Last:
      return columns + "учеников по последней попытке каждого.";
    case Attempts::Best:
      return columns + "учеников по лучшей попытке каждого.";
  }
  return "";
}

void WriteSummary(lxw_workbook* book, lxw_format* bold, const Summary& summary, Attempts attempts,
                  const std::string& testTitle) {
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Итоги");
  lxw_format* text = workbook_add_format(book);
  format_set_num_format(text, "@");
  lxw_format* mean = workbook_add_format(book);
  format_set_num_format(mean, "0.00");
  const bool every = attempts == Attempts::All;
  const int spread = summary.all.SpreadEnd();
  std::vector<std::string> headers = {"", "Учеников"};
  std::vector<double> widths = {16, 10};
  if (every) {
    headers.push_back("Попыток");
    widths.push_back(10);
  }
  headers.emplace_back("Средняя оценка");
  widths.push_back(15);
  for (int k = 0; k <= spread; ++k) {
    headers.push_back(RightTitle(k));
    widths.push_back(13);
  }
  double pixels = 0;
  for (std::size_t c = 0; c < headers.size(); ++c) {
    const auto at = static_cast<lxw_col_t>(c);
    worksheet_set_column(sheet, at, at, widths[c], c == 0 ? text : nullptr);
    worksheet_write_string(sheet, 0, at, headers[c].c_str(), bold);
    pixels += Pixels(widths[c]);
  }
  worksheet_freeze_panes(sheet, 1, 1);
  SetUpPage(sheet, pixels);
  lxw_row_t row = 1;
  WriteSums(sheet, row++, "Все ученики", summary.all, every, spread, bold, mean);
  std::vector<std::pair<std::string, Sums>> classes(summary.byClass.begin(), summary.byClass.end());
  std::stable_sort(classes.begin(), classes.end(), [](const auto& a, const auto& b) {
    return CompareClasses(a.first, b.first) < 0;
  });
  ++row;
  for (const auto& [klass, sums] : classes) {
    WriteSums(sheet, row++, "Класс " + (klass.empty() ? std::string("(без класса)") : klass), sums,
              every, spread, text, mean);
  }
  ++row;
  for (const auto& [variant, sums] : summary.byVariant) {
    WriteSums(sheet, row++, "Вариант " + std::to_string(variant), sums, every, spread, text, mean);
  }
  ++row;
  worksheet_write_string(sheet, row, 0, Counted(attempts, spread).c_str(), nullptr);
  if (!testTitle.empty()) {
    worksheet_write_string(sheet, row + 1, 0, ("Тест: " + testTitle).c_str(), nullptr);
  }
}

// The value of a TaskColumn is its place in the sheet, so the titles and the cells follow one
// order.
lxw_col_t At(TaskColumn column) {
  return static_cast<lxw_col_t>(column);
}

void WriteTasks(lxw_workbook* book, lxw_format* bold, const std::vector<TaskSums>& tasks) {
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Задания");
  lxw_format* share = workbook_add_format(book);
  format_set_num_format(share, "0.0");
  lxw_format* right = workbook_add_format(book);
  format_set_bold(right);
  format_set_bg_color(right, 0xD6F5D6);
  // Each column as wide as its bold title, whose figures are all shorter.
  double pixels = 0;
  for (int c = 0; c < kTaskColumnCount; ++c) {
    const char* title = TaskColumnTitle(static_cast<TaskColumn>(c));
    const double width = static_cast<double>(text::DecodeUtf8(title).size()) + 2;
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width,
                         nullptr);
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), title, bold);
    pixels += Pixels(width);
  }
  worksheet_freeze_panes(sheet, 1, 0);
  SetUpPage(sheet, pixels);
  lxw_row_t row = 1;
  for (const TaskSums& t : tasks) {
    worksheet_write_number(sheet, row, At(TaskColumn::Variant), t.variant, nullptr);
    worksheet_write_number(sheet, row, At(TaskColumn::Task), t.task, nullptr);
    worksheet_write_number(sheet, row, At(TaskColumn::Answered), t.answered, nullptr);
    if (t.answered > 0) {
      worksheet_write_number(sheet, row, At(TaskColumn::PercentRight), t.PercentRight(), share);
      worksheet_write_number(sheet, row, At(TaskColumn::Median), t.medianSeconds, share);
    }
    for (const TaskColumn column :
         {TaskColumn::Option1, TaskColumn::Option2, TaskColumn::Option3, TaskColumn::Option4}) {
      const int option = OptionOf(column);
      if (option <= t.options) {  // a task of fewer options leaves the others empty
        worksheet_write_number(sheet, row, At(column),
                               t.chosen[static_cast<std::size_t>(option - 1)],
                               option == t.rightOption ? right : nullptr);
      }
    }
    if (t.rightOption > 0) {
      worksheet_write_number(sheet, row, At(TaskColumn::RightOption), t.rightOption, nullptr);
    }
    ++row;
  }
}

}  // namespace

std::string ToXlsx(const Document& document, const std::vector<std::size_t>& rows,
                   std::string& error, const std::vector<TaskSums>* tasks, const Shown* shown,
                   Attempts attempts, const std::string& testTitle) {
  const std::string path = TemporaryPath();
  lxw_workbook* book = workbook_new(path.c_str());
  if (book == nullptr) {
    error = "Не удалось создать временный файл для выгрузки: " + path;
    return {};
  }
  if (!testTitle.empty()) {
    std::string title = "Тест: " + testTitle;
    lxw_doc_properties properties{};
    properties.title = title.data();
    workbook_set_properties(book, &properties);
  }
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  WriteRecords(book, bold, document, rows, shown != nullptr ? *shown : Shown());
  WriteSummary(book, bold, Summarize(document, rows), attempts, testTitle);
  if (tasks != nullptr && !tasks->empty()) {
    WriteTasks(book, bold, *tasks);
  }
  const lxw_error closed = workbook_close(book);
  if (closed != LXW_NO_ERROR) {
    RemoveFile(path);
    error =
        std::string("Не удалось составить файл электронной таблицы: ") + lxw_strerror(closed) + ".";
    return {};
  }
  platform::ReadResult read = platform::ReadWhole(path, kMaxFileBytes);
  RemoveFile(path);
  if (read.error || read.bytes.empty()) {
    error = "Не удалось прочитать составленную выгрузку: " + ReasonInWords(read.error.code) + ".";
    return {};
  }
  return std::move(read.bytes);
}

}  // namespace journal
