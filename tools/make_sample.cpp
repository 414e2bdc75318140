// Writes the sample results file the README's journal command opens: 30 made-up pupils (28 in
// 7б, 2 in 7а), one finished test each, in the program's own record format; and beside it the
// attempts file of the same lesson (sample-rez.jsonl), as the test program writes it.
//   make-sample docs/sample-rez.txt
//   make-sample --help
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "log/DetailsLine.h"
#include "log/ResultLog.h"
#include "record/Record.h"
#include "session/AnswerKey.h"
#include "session/TestSession.h"

namespace {

struct Pupil {
  const char* surname;
  const char* firstName;
  const char* klass;
  int variant;
  int right;
};

// Made-up names; variants and scores spread as in a real lesson.
constexpr std::array<Pupil, 30> kClass{{
    {"Алексеева", "Дарья", "7б", 1, 5},  {"Беляев", "Максим", "7б", 2, 3},
    {"Воронина", "Полина", "7б", 3, 4},  {"Григорьев", "Артём", "7б", 4, 2},
    {"Дмитриева", "Ксения", "7б", 1, 4}, {"Ёлкин", "Егор", "7б", 2, 5},
    {"Жукова", "Анна", "7б", 3, 3},      {"Зайцев", "Кирилл", "7б", 4, 4},
    {"Иванова", "Мария", "7б", 1, 5},    {"Козлов", "Даниил", "7б", 2, 1},
    {"Лебедева", "София", "7б", 3, 4},   {"Морозов", "Иван", "7б", 4, 3},
    {"Никитина", "Алиса", "7б", 1, 2},   {"Орлов", "Матвей", "7б", 2, 4},
    {"Павлова", "Виктория", "7б", 3, 5}, {"Римская-Корсакова", "Ева", "7б", 4, 4},
    {"Смирнов", "Тимофей", "7б", 1, 3},  {"Тихонова", "Вероника", "7б", 2, 4},
    {"Уткин", "Лев", "7б", 3, 0},        {"Фёдорова", "Елизавета", "7б", 4, 5},
    {"Харитонов", "Марк", "7б", 1, 4},   {"Цветкова", "Арина", "7б", 2, 3},
    {"Чернов", "Роман", "7б", 3, 4},     {"Шевченко", "Ульяна", "7б", 4, 2},
    {"Щербаков", "Глеб", "7б", 1, 5},    {"Эйдельман", "Злата", "7б", 2, 4},
    {"Юдин", "Никита", "7б", 3, 3},      {"Яковлева", "Мирослава", "7б", 4, 4},
    {"Новиков", "Михаил", "7а", 1, 4},   {"Соколова", "Варвара", "7а", 2, 5},
}};

constexpr const char* kUsageLine = "Использование: make-sample ФАЙЛ\n";
constexpr const char* kHelp =
    "  пишет в ФАЙЛ пример файла результатов (30 учеников), а рядом с ним подробности\n"
    "  попыток того же урока (то же имя, расширение .jsonl)\n"
    "  -h, --help   эта справка\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsageLine, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    }
  }
  // An option it does not know is a mistake, never the name of a file to write.
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "Непонятный параметр: %s\n", argv[i]);
      std::fputs(kUsageLine, stderr);
      return 2;
    }
  }
  if (argc != 2) {
    std::fputs(kUsageLine, stderr);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  std::ofstream details(resultlog::DetailsFilePath(argv[1]), std::ios::binary);
  // The lesson began at 9:00 Moscow time on 21.12.2026, on fifteen computers.
  const auto lesson = std::chrono::system_clock::from_time_t(1797832800);
  int index = 0;
  for (const Pupil& pupil : kClass) {
    session::ResultFigures figures;
    figures.Surname = session::SessionValue::Text(pupil.surname);
    figures.FirstName = session::SessionValue::Text(pupil.firstName);
    figures.Klass = session::SessionValue::Text(pupil.klass);
    figures.VariantNo = session::SessionValue::Double(pupil.variant);
    figures.CorrectCount = session::SessionValue::Integer(pupil.right);
    figures.IncorrectCount = session::SessionValue::Integer(5 - pupil.right);
    figures.AnsweredCount = session::SessionValue::Integer(5);
    figures.Grade = session::SessionValue::Integer(pupil.right);
    out << record::BuildRecord(figures);

    // Which tasks went wrong, the wrong option clicked, and how long each took: made up, but
    // the same on every run.
    session::Sitting sitting;
    sitting.started = lesson + std::chrono::seconds(40 * (index % 15) + 600 * (index / 15));
    double spent = 0;
    for (int task = 1; task <= 5; ++task) {
      const int key = session::AnswerKey(task, pupil.variant);
      const bool right = (task + index) % 5 < pupil.right;
      const double seconds = 8.0 + (index * 7 + task * 13) % 50 + (task == 4 ? 30 : 0);
      spent += seconds + 2;
      sitting.answers.push_back({task, right ? key : (key + index % 3) % 4 + 1, right, seconds});
    }
    sitting.finished = sitting.started + std::chrono::milliseconds(static_cast<long>(spent * 1000));
    char id[33];
    std::snprintf(id, sizeof id, "%08x%08x%08x%08x", 0x5a3f0000u + index, 0x1e2d3c4bu,
                  0x90817263u ^ static_cast<unsigned>(index), 0xc0ffee00u + index);
    char computer[8];
    std::snprintf(computer, sizeof computer, "PC-%02d", index % 15 + 1);
    details << record::BuildDetailsLine(figures, sitting, {computer, "pupil", "1.0"}, id,
                                        record::TimestampAt(sitting.started, 180),
                                        record::TimestampAt(sitting.finished, 180));
    ++index;
  }
  out.close();
  details.close();
  return out && details ? 0 : 1;
}
