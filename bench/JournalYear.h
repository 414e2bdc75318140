#pragma once

// A large school's year of results in the test program's own record format.

#include <cstdint>
#include <string>

#include "record/Record.h"

namespace bench {

// Six surnames, or with `many` about six thousand (a surname and a number), as a school has.
inline std::string JournalRecord(int i, bool many) {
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
  return record::BuildRecord(f);
}

inline std::string JournalYear(int records, bool many = false) {
  std::string bytes;
  for (int i = 0; i < records; ++i) {
    bytes += JournalRecord(i, many);
  }
  return bytes;
}

}  // namespace bench
