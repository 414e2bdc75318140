#include "Csv.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "Columns.h"

namespace journal {

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";  // so that a spreadsheet reads UTF-8

std::string CsvField(std::string text) {
  // A spreadsheet takes a cell that starts with one of these for a formula: the apostrophe
  // before it keeps it text, as a teacher typed it.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) {
    text.insert(text.begin(), '\'');
  }
  if (text.find_first_of(";\"\r\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + "\"";
}

std::string Number1(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string out = text;
  std::replace(out.begin(), out.end(), '.', ',');  // a Russian spreadsheet's decimal comma
  return out;
}

// A task's figure: whole numbers as they are, the share and the time with one decimal, empty
// where no pupil answered.
std::string TaskCell(const TaskSums& t, TaskColumn column) {
  switch (column) {
    case TaskColumn::Variant:
      return std::to_string(t.variant);
    case TaskColumn::Task:
      return std::to_string(t.task);
    case TaskColumn::Answered:
      return std::to_string(t.answered);
    case TaskColumn::PercentRight:
      return t.answered > 0 ? Number1(t.PercentRight()) : "";
    case TaskColumn::RightOption:
      return t.rightOption > 0 ? std::to_string(t.rightOption) : "";  // not known without the test
    case TaskColumn::Median:
      return t.answered > 0 ? Number1(t.medianSeconds) : "";
    case TaskColumn::Option1:
    case TaskColumn::Option2:
    case TaskColumn::Option3:
    case TaskColumn::Option4:
      // A task of fewer options has none in the others' columns.
      return OptionOf(column) > t.options
                 ? ""
                 : std::to_string(t.chosen[static_cast<std::size_t>(OptionOf(column) - 1)]);
  }
  return {};
}

// How long a test took as hours, minutes and seconds, "0:12:34": a spreadsheet reads it as a
// duration, where "12:34" would be read as a time of day.
std::string Duration(double seconds) {
  if (seconds < 0) {
    return {};
  }
  const auto whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

std::string TakenCell(const Details* details, TakenColumn column) {
  if (details == nullptr) {
    return {};
  }
  switch (column) {
    case TakenColumn::Date:
      return details->Date();
    case TakenColumn::Start:
      return details->StartTime();
    case TakenColumn::Duration:
      return Duration(details->Seconds());
    case TakenColumn::Computer:
      return CsvField(details->computer);
  }
  return {};
}

}  // namespace

std::string ToCsv(const Document& document, const std::vector<std::size_t>& rows,
                  const Shown* shown) {
  const bool taken = shown != nullptr && shown->HasDetails();
  const bool named = shown != nullptr && shown->HasFiles();
  std::string csv = kByteOrderMark;
  for (int c = 0; c < kColumnCount; ++c) {
    csv += (c > 0 ? ";" : "") + CsvField(ColumnTitle(static_cast<Column>(c)));
  }
  for (int c = 0; taken && c < kTakenColumnCount; ++c) {
    csv += ';' + CsvField(TakenColumnTitle(static_cast<TakenColumn>(c)));
  }
  if (named) {
    csv += std::string(";") + kFileColumnTitle;
  }
  csv += "\r\n";
  for (const std::size_t i : rows) {
    const Entry& e = document.entries()[i];
    if (!e.isRecord) {
      continue;
    }
    for (int c = 0; c < kColumnCount; ++c) {
      if (c > 0) {
        csv += ';';
      }
      csv += CsvField(CellText(document, e, static_cast<Column>(c)));
    }
    for (int c = 0; taken && c < kTakenColumnCount; ++c) {
      csv += ';' + TakenCell(shown->DetailsOf(i), static_cast<TakenColumn>(c));
    }
    if (named) {
      csv += ';' + CsvField(shown->FileOf(i));
    }
    csv += "\r\n";
  }
  return csv;
}

std::string TasksCsv(const std::vector<TaskSums>& tasks) {
  std::string csv = kByteOrderMark;
  for (int c = 0; c < kTaskColumnCount; ++c) {
    csv += (c > 0 ? ";" : "") + CsvField(TaskColumnTitle(static_cast<TaskColumn>(c)));
  }
  csv += "\r\n";
  for (const TaskSums& t : tasks) {
    for (int c = 0; c < kTaskColumnCount; ++c) {
      if (c > 0) {
        csv += ';';
      }
      csv += TaskCell(t, static_cast<TaskColumn>(c));
    }
    csv += "\r\n";
  }
  return csv;
}

}  // namespace journal
