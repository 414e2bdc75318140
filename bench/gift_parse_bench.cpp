// Reads and checks a teacher's test file of 4 variants of 30 tasks, every task with formulas in
// its prompt and options, as "mathtest --check" does once the file's bytes are read.
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "content/GiftTest.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::MsSince;

// Task `t` of variant `v`: a name, text with inline formulas, a display formula, and four
// options, two of them formulas.
std::string Task(int v, int t) {
  const std::string a = std::to_string(v + t);
  const std::string b = std::to_string(2 * t + 3);
  std::string out =
      "::Задание " + std::to_string(t) + ":: Решите уравнение \\( x^{2} - " + a + "x + " + b +
      " = 0 \\) и найдите \\( \\sqrt{x_{1}^{2}+x_{2}^{2}} \\) при \\( x \\ge 0 \\):\n";
  out += "$$ \\frac{" + a + "}{" + b + "} + \\sqrt[3]{" + b + "} - \\left( \\frac{1}{" + a +
         "} \\right)^{-2} \\cdot \\sin \\alpha $$ {\n";
  out += "=\\( \\frac{" + a + "}{" + b + "} \\)\n";
  out += "~\\( " + b + "{,}5 \\)\n";
  out += "~корней нет\n";
  out += "~\\( \\begin{cases} x > " + a + " \\\\ x \\le " + b + " \\end{cases} \\)\n}\n\n";
  return out;
}

std::string TestFile() {
  std::string out = "// Название: Проверочная работа\n// Оценки: 5 — 90 %, 4 — 70 %, 3 — 50 %\n\n";
  for (int v = 1; v <= 4; ++v) {
    out += "$CATEGORY: Вариант " + std::to_string(v) + "\n\n";
    for (int t = 1; t <= 30; ++t) {
      out += Task(v, t);
    }
  }
  return out;
}

}  // namespace

int main() {
  const std::string bytes = TestFile();
  std::vector<double> runs;
  for (int round = 0; round < 21; ++round) {
    const auto start = Clock::now();
    const content::GiftRead read = content::ReadGiftTest(bytes);
    const std::string summary = content::GiftSummary(read);
    runs.push_back(MsSince(start));
    if (summary != "4 варианта по 30 заданий, ошибок нет") {
      std::fprintf(stderr, "the generated file: %s\n%s\n", summary.c_str(),
                   read.errors.empty() ? "" : read.errors[0].reason.c_str());
      return 1;
    }
  }
  std::printf("test file: parse and check %.1f ms for 4 variants of 30 tasks\n", Median(runs));
  return 0;
}
