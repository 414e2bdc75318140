#pragma once

// A large school's year of results in the test program's own record format, and its attempts
// file as the test program writes it beside the records.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "record/Details.h"
#include "record/Record.h"

namespace bench {

// Six surnames, or with `many` about six thousand (a surname and a number), as a school has.
inline session::ResultFigures JournalFigures(int i, bool many) {
  const char* surnames[] = {"Иванова", "Петров", "Сидоренко", "Ким", "Абдуллаев", "Ёлкина"};
  const char* names[] = {"Анна", "Пётр", "Мария", "", "Тимур"};
  const char* classes[] = {"5а", "6б", "7в", "10а", "11б"};
  using session::SessionValue;
  session::ResultFigures f;
  f.Surname =
      SessionValue::Text(many ? surnames[i % 6] + std::to_string(i % 997) : surnames[i % 6]);
  f.FirstName = SessionValue::Text(names[i % 5]);
  f.Klass = SessionValue::Text(classes[i % 5]);
  f.VariantNo = SessionValue::Double(i % 4 + 1);
  f.CorrectCount = SessionValue::Integer(static_cast<std::int16_t>(i % 6));
  f.IncorrectCount = SessionValue::Integer(static_cast<std::int16_t>(5 - i % 6));
  f.AnsweredCount = SessionValue::Integer(5);
  f.Grade = f.CorrectCount;
  return f;
}

inline std::string JournalRecord(int i, bool many) {
  return record::BuildRecord(JournalFigures(i, many));
}

// The details line of the i-th record: its figures, five answers, a morning of the school year.
inline std::string JournalDetailsLine(int i, bool many) {
  using namespace std::chrono;
  const session::ResultFigures f = JournalFigures(i, many);
  session::Sitting sitting;
  sitting.started = system_clock::from_time_t(1788253200) + minutes(i % 200000);  // 1.9.2026
  sitting.finished = sitting.started + seconds(240 + i % 300);
  const int right = i % 6;
  for (int task = 1; task <= 5; ++task) {
    sitting.answers.push_back({task, 1 + (i + task) % 4, task <= right, 10.5 + (i * task) % 90});
  }
  char id[33];
  std::snprintf(id, sizeof id, "%032x", static_cast<unsigned>(i));
  const record::Seat seat{"PC-" + std::to_string(i % 30), "pupil", "1.0"};
  return record::BuildDetailsLine(f, sitting, seat, id, record::TimestampAt(sitting.started, 180),
                                  record::TimestampAt(sitting.finished, 180));
}

inline std::string JournalYear(int records, bool many = false) {
  std::string bytes;
  for (int i = 0; i < records; ++i) {
    bytes += JournalRecord(i, many);
  }
  return bytes;
}

inline std::string JournalYearDetails(int records, bool many = false) {
  std::string bytes;
  for (int i = 0; i < records; ++i) {
    bytes += JournalDetailsLine(i, many);
  }
  return bytes;
}

}  // namespace bench
