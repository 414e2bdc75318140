#pragma once

// The class sheet: what the journal prints and saves as PDF.

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

#include "content/GiftTest.h"
#include "journal/Analysis.h"
#include "journal/Columns.h"
#include "journal/Selection.h"
#include "journal/Shown.h"
#include "journal/Summary.h"

class QPagedPaintDevice;

namespace journalapp {

// A count with its word agreeing in number: CountOf(3, "ученик", "ученика", "учеников") is
// "3 ученика", with 1, 21 taking `one`, 2-4 and 22-24 `few`, and 5-20 and 11-14 `many`.
QString CountOf(int n, const char* one, const char* few, const char* many);
// "1 ученик", "3 ученика", "5 учеников".
QString Pupils(int n);
// A mean grade with a decimal comma: "3,60".
QString Mean(double value);
// A cell of the tasks' analysis as the window and the sheet show it: whole numbers, the share
// right in whole per cent and the median time in seconds with a decimal comma, both empty where
// no pupil answered.
QString TaskCellText(const journal::TaskSums& t, journal::TaskColumn column);

// What the sheet shows and of which file: the rows (indices into the document's entries, as
// the table shows them), the filter that chose them, the file's name, the day it is printed.
struct SheetContent {
  const journal::Document* document = nullptr;
  std::vector<std::size_t> rows;
  journal::Filter filter;
  QString fileName;
  std::size_t files = 1;  // how many files the rows were read from; `fileName` names the one
  QDate printed = QDate::currentDate();
  std::vector<journal::TaskSums> tasks;  // the tasks' analysis, when the attempts file is there
  // The test analysed, when known: the analysis shows its questions and options.
  const content::GiftTest* test = nullptr;
  // A teacher's test file's title, "Тест: …" under the heading; empty for the built-in test.
  QString testTitle;
  // Which attempt of its pupil each record is (counted from the document when not given),
  // with the attempts file when each test was taken, and with several files each row's file.
  journal::Shown shown;
  // The lesson the rows are of, as the window names it ("21.12.2026, 09:00–09:14"); empty when
  // no lesson is chosen.
  QString lesson;
};

// The sheet on A4 portrait pages, numbered: a heading naming the class and variant filters,
// the search, when the tests were taken (the lesson, or the first and the last day of those
// whose details are known), the day and the file; the records numbered 1..N, each row the same
// height (long names cut short with "…", a pupil's later attempt marked "· 2-я попытка"; with
// several files merged, each row's file last), under a header row repeated on every page; the
// summary (with every attempt shown the attempts and the pupils, else the pupils; the mean grade,
// the grades, per class) with a line for the teacher's signature; with the tasks analysed, their
// table. Laid out a page at a time (`PaginateSheet`), so the time, the memory and the file grow
// with the rows. Text is 10.5 pt whatever the device. Returns the pages printed.
int PrintClassSheet(const SheetContent& content, QPagedPaintDevice& device);

// The sheet as a PDF file's bytes.
QByteArray ClassSheetPdf(const SheetContent& content);

}  // namespace journalapp
