#pragma once

// A teacher's test on paper, for pupils without a computer: each variant on pages of its own
// (A4 portrait) under the test's name, "Вариант N" and lines for the pupil's name, class and
// date; the numbered tasks with their prompts, standing formulas and lettered options; at the
// end the teacher's key, variant by task. Text stays text and formulas go as outlines.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>
#include <vector>

#include "content/GiftTest.h"
#include "content/TestFile.h"

class QPagedPaintDevice;

namespace journalapp {

// An option's letter as Russian school tests letter them: 1 "а", 2 "б", 3 "в", 4 "г".
QString OptionLetter(int option);

// A task on a page: which one, where its top is in the page's room, and the scale it is drawn
// at (below 1 only for a task taller than a whole page).
struct PlacedBlock {
  std::size_t index = 0;
  double top = 0;
  double scale = 1;
  bool operator==(const PlacedBlock&) const = default;
};
using TestPage = std::vector<PlacedBlock>;

// A variant's tasks on pages of `room` in height, the first page's under a heading of
// `heading`, `gap` between tasks: a task is never split; one that does not fit under the last
// moves to the next page, and one taller than a page has a page of its own, scaled to it.
std::vector<TestPage> PaginateTasks(double room, double heading, const std::vector<double>& tasks,
                                    double gap);

// Prints the test titled `title` on `device`: every variant, then the key. Returns the pages
// printed, 0 when the device could not be painted.
int PrintTest(const content::GiftTest& test, const QString& title, QPagedPaintDevice& device);

// The printed test as a PDF file's bytes.
QByteArray TestPdf(const content::GiftTest& test, const QString& title);

// A test file printed to a PDF: 0 written; 1 the file has errors (`errors` tells them as
// "mathtest --check" does, with its summary line); 2 it could not be read, or the PDF could not
// or may not be written (`message`).
struct TestPrintOutcome {
  int code = 0;
  std::string errors;
  std::string message;
};

// Why a test file cannot be printed, in Russian, for a box over the window: it could not be
// read, or its first errors by line and column; empty when it can.
std::string TestFileProblem(const content::TestFile& file);

// Reads and checks the test file at `testPath` and writes it printed to `pdfPath`, never over
// the test file itself, another test file or a file that holds results.
TestPrintOutcome PrintTestFileToPdf(const std::string& testPath, const std::string& pdfPath);

}  // namespace journalapp
