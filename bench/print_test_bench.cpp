// A teacher's test of 4 variants of 30 tasks printed to PDF, as "mathtest-journal --print-test"
// makes it once the file is read: every task laid out, the pages filled, the key, the file's
// bytes. Prints the median of the rounds and the pages.
#include <QGuiApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PrintedTest.h"
#include "content/GiftTest.h"
#include "ui/WindowFonts.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::MsSince;

// Task `t` of variant `v`: text with inline formulas, a standing formula, and four options,
// two of them formulas; every fifth prompt long enough to wrap twice.
std::string Task(int v, int t) {
  const std::string a = std::to_string(v + t);
  const std::string b = std::to_string(2 * t + 3);
  std::string out = "::Задание " + std::to_string(t) + ":: Решите уравнение \\( x^{2} - " + a +
                    "x + " + b + " = 0 \\) и найдите \\( \\sqrt{x_{1}^{2}+x_{2}^{2}} \\)";
  if (t % 5 == 0) {
    out += ", если известно, что оба корня уравнения неотрицательны, а их сумма больше " + a +
           " и меньше " + b + ", и запишите ответ в виде несократимой дроби";
  }
  out += ":\n$$ \\frac{" + a + "}{" + b + "} + \\sqrt[3]{" + b + "} - \\left( \\frac{1}{" + a +
         "} \\right)^{-2} \\cdot \\sin \\alpha $$ {\n";
  out += "=\\( \\frac{" + a + "}{" + b + "} \\)\n";
  out += "~\\( " + b + "{,}5 \\)\n";
  out += "~корней нет\n";
  out += "~\\( \\begin{cases} x > " + a + " \\\\ x \\le " + b + " \\end{cases} \\)\n}\n\n";
  return out;
}

std::string TestFile() {
  std::string out = "// Название: Проверочная работа\n\n";
  for (int v = 1; v <= 4; ++v) {
    out += "$CATEGORY: Вариант " + std::to_string(v) + "\n\n";
    for (int t = 1; t <= 30; ++t) {
      out += Task(v, t);
    }
  }
  return out;
}

// The pages of a PDF Qt wrote: its page objects, "/Type /Page" not followed by "s".
int Pages(const QByteArray& pdf) {
  int pages = 0;
  const QByteArray tag("/Type /Page");
  for (qsizetype at = pdf.indexOf(tag); at >= 0; at = pdf.indexOf(tag, at + tag.size())) {
    pages += at + tag.size() < pdf.size() && pdf[at + tag.size()] != 's';
  }
  return pages;
}

}  // namespace

int main(int argc, char** argv) {
  ui::UseEmbeddedFontsOnly();
  QGuiApplication app(argc, argv);
  const content::GiftRead read = content::ReadGiftTest(TestFile());
  if (!read.ok() || read.test.variants.size() != 4 || read.test.TaskCount() != 30) {
    std::fprintf(stderr, "the generated file: %s\n",
                 read.errors.empty() ? "" : read.errors[0].reason.c_str());
    return 1;
  }
  const QString title = QStringLiteral("Проверочная работа");
  journalapp::TestPdf(read.test, title);  // the fonts loaded and the PDF engine started first
  std::vector<double> runs;
  int pages = 0;
  qsizetype bytes = 0;
  for (int round = 0; round < 7; ++round) {
    const auto start = Clock::now();
    const QByteArray pdf = journalapp::TestPdf(read.test, title);
    runs.push_back(MsSince(start));
    pages = Pages(pdf);
    bytes = pdf.size();
  }
  if (pages == 0) {
    std::fprintf(stderr, "no pages in the printed test\n");
    return 1;
  }
  std::printf("print test: %.0f ms for 4 variants of 30 tasks, %d pages, %.0f KiB\n", Median(runs),
              pages, static_cast<double>(bytes) / 1024.0);
  return 0;
}
