#pragma once

// A class's results with the attempts file beside them, for the sheet's and the exports' tests
// of when the tests were taken: Белова twice on two days, Ким once, Орлов whose attempt never
// reached the attempts file, Зуева whose start no clock shows.

#include <string>

#include "TestSupport.h"
#include "record/Details.h"
#include "record/Record.h"

namespace support {

// The results file: Белова (3 right), Ким (5), Белова again (4), Орлов (2), Зуева (1).
inline std::string TakenRecords() {
  return record::BuildRecord(Figures("Белова", "Мария", "7а", 1, 3)) +
         record::BuildRecord(Figures("Ким", "Ян", "7а", 2, 5)) +
         record::BuildRecord(Figures("Белова", "Мария", "7а", 1, 4)) +
         record::BuildRecord(Figures("Орлов", "Пётр", "7б", 3, 2)) +
         record::BuildRecord(Figures("Зуева", "Ольга", "7б", 4, 1));
}

// The attempts file: Белова 12:34 on PC-01 on 21.12.2026 from 09:05:10, Ким 8:00 on "PC;02"
// from 09:07, Белова again 6:05 on 22.12.2026 from 10:00, Зуева on PC-05 started "вчера".
inline std::string TakenDetails() {
  const auto line = [](const char* surname, const char* firstName, const char* klass, int variant,
                       int right, const char* computer, const char* started, const char* finished) {
    return record::BuildDetailsLine(Figures(surname, firstName, klass, variant, right), {},
                                    {computer, "pupil", "1.0"},
                                    std::string("id-") + surname + started, started, finished);
  };
  return line("Ким", "Ян", "7а", 2, 5, "PC;02", "2026-12-21T09:07:00.000+03:00",
              "2026-12-21T09:15:00.400+03:00") +
         line("Белова", "Мария", "7а", 1, 3, "PC-01", "2026-12-21T09:05:10.000+03:00",
              "2026-12-21T09:17:44.000+03:00") +
         line("Белова", "Мария", "7а", 1, 4, "PC-01", "2026-12-22T10:00:00.000+03:00",
              "2026-12-22T10:06:05.000+03:00") +
         line("Зуева", "Ольга", "7б", 4, 1, "PC-05", "вчера", "2026-12-22T10:30:00.000+03:00");
}

}  // namespace support
