/*
 * Drives real attempt and journal windows with made-up pupils and checks what they show, draw,
 * print and save. A Sat gives the chosen options, from which RecordOf and DetailsOf build the two
 * stored texts; these are parsed back, so the windows get data in the same form as from disk.
 * Expected marks are computed from session::AnswerKey instead of being written out. The tests then
 * compare the page description, the laid-out text, the grabbed pixels, or the PDF as command-line
 * tools read it. One temporary directory is shared by all the tests, and those that need a results
 * file write it first.
 */
#include <QComboBox>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include "../support/TestSupport.h"
#include "AttemptWindow.h"
#include "JournalWindow.h"
#include "content/QuestionBank.h"
#include "record/Details.h"
#include "record/Record.h"
#include "session/AnswerKey.h"
#include "session/TestPlan.h"
#include "ui/WindowFonts.h"

using support::Figures;

namespace {

// A pupil's attempt as the test program writes it: the options chosen ("31242", task 1
// first), judged by the built-in test's keys, task n taking 7 n seconds.
struct Sat {
  // The three names are plain pointers, so the strings behind them must live until the record and
  // the details have been built.
  const char* surname;
  const char* firstName;
  const char* klass;
  // 1 to 4, the range the tests loop over.
  int variant;
  // At least five digits, '1' to '4'; the helpers index it by task - 1 with no length check.
  const char* chosen;
};

// Only the variant and the chosen digits matter here, so callers that just need the count leave
// the names empty.
int RightOf(const Sat& sat) {
  int right = 0;
  for (int task = 1; task <= 5; ++task) {
    // Subtraction binds tighter than ==, so the digit becomes a number, is compared with the key,
    // and the bool adds 0 or 1.
    right += sat.chosen[task - 1] - '0' == session::AnswerKey(task, sat.variant);
  }
  return right;
}

std::string RecordOf(const Sat& sat) {
  return record::BuildRecord(
      Figures(sat.surname, sat.firstName, sat.klass, sat.variant, RightOf(sat)));
}

// Uses the same figures as RecordOf, so that the line and the record describe one attempt. The
// start and finish are fixed at 10:00:00 and 10:04:38, which gives the 4 min 38 s looked for on
// the page; the seconds of the tasks (7 + 14 + 21 + 28 + 35 = 105) do not add up to that and are
// separate figures.
std::string DetailsOf(const Sat& sat, int id) {
  session::Sitting sitting;
  for (int task = 1; task <= 5; ++task) {
    const int chosen = sat.chosen[task - 1] - '0';
    // The fields in order: task, option chosen, whether it was right, seconds taken.
    sitting.answers.push_back(
        {task, chosen, chosen == session::AnswerKey(task, sat.variant), 7.0 * task});
  }
  return record::BuildDetailsLine(
      Figures(sat.surname, sat.firstName, sat.klass, sat.variant, RightOf(sat)), sitting,
      {"PC-01", "pupil", "1.0"}, "id-" + std::to_string(id), "2026-12-21T10:00:00.000+03:00",
      "2026-12-21T10:04:38.000+03:00");
}

// The options chosen when every answer is right, and when every one is wrong.
std::string Keys(int variant, bool right) {
  std::string chosen;
  for (int task = 1; task <= 5; ++task) {
    const int key = session::AnswerKey(task, variant);
    // For a wrong answer the key moves on by one and wraps: 1 gives 2, 3 gives 4, 4 gives 1. The
    // result stays within 1 to 4 and never equals the key.
    chosen += static_cast<char>('0' + (right ? key : key % 4 + 1));
  }
  return chosen;
}

// One record and its attempt, read as the journal reads them.
struct Attempt {
  // Owns the entry that entry() refers to, so an Attempt must outlive every use of that reference.
  journal::Document document;
  std::vector<record::Details> details;

  // The Sat is read only during construction; both texts are built and parsed here, so a temporary
  // Sat will do.
  explicit Attempt(const Sat& sat)
      : document(journal::Document::Parse(RecordOf(sat))),
        details(record::ParseDetails(DetailsOf(sat, 1))) {}
  const journal::Entry& entry() const { return document.entries()[0]; }
};

// Waits up to 30 seconds and returns standard output only. A program that does not start gives an
// empty string, and the caller's check for expected text then fails.
QString Run(const QString& program, const QStringList& arguments) {
  QProcess run;
  run.start(program, arguments);
  run.waitForFinished(30000);
  return QString::fromUtf8(run.readAllStandardOutput());
}

// qGray weighs the channels into 0 (black) to 255 (white); below 110 counts as a drawn line rather
// than as paper.
bool Dark(QRgb pixel) {
  return qGray(pixel) < 110;
}

// Green has to lead red by more than 40 and blue by more than 20. Greys have equal channels and
// never pass, so black text smoothed at its edges is not counted; (30, 130, 70) passes, since 130
// > 70 and 130 > 90.
bool Green(QRgb pixel) {
  return qGreen(pixel) > qRed(pixel) + 40 && qGreen(pixel) > qBlue(pixel) + 20;
}

// How many of the pixels of `area` are green.
int GreenIn(const QImage& image, const QRect& area) {
  int green = 0;
  // Clipping keeps pixel() within the image; an area wholly outside leaves an empty rectangle, and
  // the count is 0.
  const QRect inside = area.intersected(image.rect());
  // QRect's bottom() and right() are the last pixels inside it, hence <= in both loops.
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      green += Green(image.pixel(x, y));
    }
  }
  return green;
}

}  // namespace

class AttemptWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // The results path handed to every window. The details file of the same stem, rez.jsonl, goes
  // beside it.
  QString Results() const { return dir_.filePath("rezultat/rez.txt"); }

 private slots:
  // Each task of the attempt's variant as the bank has it, the option chosen framed and the
  // right one marked, drawn so (the frame's line dark, the mark green under its option only),
  // the seconds beside it; each option within its own cell. In a window as narrow as a small
  // screen at 200 % gives (the page laid out anew) too.
  void tasksAreShownAsAnswered_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("width");  // the window's, 0 for as it opens
    for (int variant = 1; variant <= 4; ++variant) {
      QTest::addRow("variant %d all right", variant)
          << variant << QString::fromStdString(Keys(variant, true)) << 0;
      QTest::addRow("variant %d all wrong", variant)
          << variant << QString::fromStdString(Keys(variant, false)) << 0;
    }
    // Takes each of the four options at least once within one page.
    QTest::addRow("variant 2 mixed") << 2 << "12341" << 0;
    for (int variant = 1; variant <= 4; ++variant) {
      QTest::addRow("variant %d all right, narrow window", variant)
          << variant << QString::fromStdString(Keys(variant, true)) << 380;
    }
  }
  // Checks one attempt three ways: the page's kind, the text of the layout, and the pixels of the
  // view, located through the rectangles the layout reports.
  void tasksAreShownAsAnswered() {
    QFETCH(int, variant);
    QFETCH(QString, chosen);
    QFETCH(int, width);
    // A named copy, because the Sat below holds a pointer into it and the digits are read again
    // further down.
    const std::string picks = chosen.toStdString();
    const Attempt attempt({"Белова", "Анна", "7б", variant, picks.c_str()});
    QCOMPARE(attempt.details.size(), 1u);
    // No test is passed, yet the page must show the tasks, so leaving the last argument out has to
    // be enough for a built-in variant.
    journalapp::AttemptWindow window(attempt.document, attempt.entry(), &attempt.details[0],
                                     Results());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (width > 0) {
      window.resize(width, window.height());
      // The window system may apply a resize later, so the width is polled; the events are then
      // processed so that the view is laid out again before it is measured.
      QTRY_COMPARE(window.width(), width);
      QApplication::processEvents();
      QVERIFY(window.view()->width() <= width);
    }
    QCOMPARE(window.page().shown, journal::AttemptShown::Tasks);
    const journalapp::AttemptLayout& layout = window.view()->layout();
    const QString text = layout.PlainText();
    QVERIFY2(text.contains("Белова Анна, 7б"), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Вариант %1").arg(variant)));
    QVERIFY(text.contains("21.12.2026, начало в 10:00, длительность 4 мин 38 с"));
    const int right = RightOf({"", "", "", variant, picks.c_str()});
    QVERIFY(text.contains(
        QStringLiteral("Верных ответов: %1, неверных: %2, всего: 5").arg(right).arg(5 - right)));
    QVERIFY(text.contains(QStringLiteral("Оценка: %1").arg(right)));

    // Taken after any resize, so the picture and the layout's rectangles describe the same state.
    const QImage image = window.view()->grab().toImage();
    const double scale = image.devicePixelRatio();
    // Turns a layout rectangle into image pixels: shifted by 16 both ways, then multiplied by the
    // device pixel ratio. With a ratio of 2 a left edge of 10 lands at (10 + 16) * 2 = 52.
    // toAlignedRect rounds outwards, so no part of the rectangle is lost.
    const auto onImage = [&](const QRectF& r) {
      return QRectF((r.left() + 16) * scale, (r.top() + 16) * scale, r.width() * scale,
                    r.height() * scale)
          .toAlignedRect();
    };
    const content::QuestionBank& bank = content::QuestionBank::Instance();
    QCOMPARE(layout.tasks().size(), 5u);
    for (int task = 1; task <= 5; ++task) {
      const journalapp::PlacedTask& placed = layout.tasks()[static_cast<std::size_t>(task - 1)];
      const int pick = picks[static_cast<std::size_t>(task - 1)] - '0';
      const int key = session::TestPlan::BuiltIn().RightOption(task, variant);
      // The key comes from two places: the details were judged by session::AnswerKey, the plan is
      // asked here. They must agree, or the mark and the verdict would contradict each other.
      QCOMPARE(key, session::AnswerKey(task, variant));
      QCOMPARE(placed.number, task);
      QCOMPARE(placed.framed, pick);
      QCOMPARE(placed.marked, key);
      // For task 1 answered rightly this is "верно · 7 с"; for task 5 the time is 35.
      QCOMPARE(placed.verdict, (pick == key ? QStringLiteral("верно") : QStringLiteral("неверно")) +
                                   QStringLiteral(" · %1 с").arg(7 * task));
      QVERIFY(text.contains(QStringLiteral("Задание %1").arg(task)));
      QVERIFY(text.contains(
          QString::fromStdString(content::LinearText(bank.Get(task, variant).Question))));
      QCOMPARE(placed.options.size(), 4u);
      for (int option = 1; option <= 4; ++option) {
        QCOMPARE(placed.optionTexts[static_cast<std::size_t>(option - 1)],
                 QString::fromStdString(content::LinearText(
                     bank.Get(task, variant).Options[static_cast<std::size_t>(option - 1)])));
        const QRect box = onImage(placed.options[static_cast<std::size_t>(option - 1)]);
        // The frame's line, antialiased across the box's top two rows.
        const bool framed = Dark(std::min(image.pixel(box.center().x(), box.top()),
                                          image.pixel(box.center().x(), box.top() + 1),
                                          [](QRgb a, QRgb b) { return qGray(a) < qGray(b); }));
        // Compared in both directions, so a missing frame fails as well as a frame round an option
        // that was not chosen.
        QVERIFY2(framed == (option == pick),
                 qPrintable(QStringLiteral("task %1 option %2").arg(task).arg(option)));
        // Under the option's cell, down to the task's end.
        const QRectF& at = placed.options[static_cast<std::size_t>(option - 1)];
        // The four options share the layout's width equally. At a width of 400 a cell is 100, so
        // option 2 must lie between 100 and 200.5, the half being room for rounding.
        const double cell = layout.width() / 4;
        QVERIFY2(at.left() >= cell * (option - 1) && at.right() <= cell * option + 0.5,
                 qPrintable(QStringLiteral("task %1 option %2").arg(task).arg(option)));
        // Starts one unit under the option's box, so that the box itself is left out, and spans
        // the whole cell down to the end of the task's block.
        const QRect below = onImage(QRectF(cell * (option - 1), at.bottom() + 1, cell,
                                           placed.block.bottom() - at.bottom() - 1));
        // More than 10 green pixels count as a mark; a few stray ones do not.
        QVERIFY2((GreenIn(image, below) > 10) == (option == key),
                 qPrintable(QStringLiteral("task %1 option %2").arg(task).arg(option)));
      }
    }
  }

  // A record with no details line: its figures, and that the answers were not recorded.
  void withoutDetailsTheFiguresAreTold() {
    const Attempt attempt({"Яковлев", "Иван", "10а", 1, "12341"});
    // The details exist but are withheld by the null pointer, which is how an attempt without a
    // details line reaches the window.
    journalapp::AttemptWindow window(attempt.document, attempt.entry(), nullptr, Results());
    QCOMPARE(window.page().shown, journal::AttemptShown::Figures);
    const QString text = window.view()->layout().PlainText();
    QVERIFY2(text.contains("Яковлев Иван, 10а"), qPrintable(text));
    QVERIFY(text.contains("Вариант 1"));
    const int right = RightOf({"", "", "", 1, "12341"});
    QVERIFY(text.contains(
        QStringLiteral("Верных ответов: %1, неверных: %2, всего: 5").arg(right).arg(5 - right)));
    QVERIFY(text.contains(QStringLiteral("Оценка: %1").arg(right)));
    QVERIFY(text.contains("Ответы этой попытки не записаны"));
    // The start time is known only from the details, so no part of that line may appear.
    QVERIFY(!text.contains("начало"));
    QVERIFY(window.view()->layout().tasks().empty());
  }

  // Answers the window has no test for, or that the test it has does not fit: numbers, with a
  // line saying why.
  void answersWithoutTheirTestAreNumbers_data() {
    QTest::addColumn<bool>("test");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QStringList>("lines");
    const std::string keys = Keys(3, true);
    // Both rows start from this line. "12341" takes option 1 in tasks 1 and 5, whose times are 7
    // and 35 seconds.
    const std::string line = DetailsOf({"Белова", "Анна", "7б", 3, "12341"}, 1);
    QTest::addRow("test file not found")
        << false << QString::fromStdString(line)
        << "Файл теста этой попытки не найден: ответы показаны номерами, без заданий."
        << QStringList{"Задание 1: выбран ответ 1, " +
                           QString(1 == session::AnswerKey(1, 3) ? "верно" : "неверно") + " · 7 с",
                       "Задание 5: выбран ответ 1, " +
                           QString(1 == session::AnswerKey(5, 3) ? "верно" : "неверно") +
                           " · 35 с"};
    // Judged right on an option the built-in test does not take: another test's answers.
    QVERIFY(session::AnswerKey(1, 3) != 1);
    std::string other = line;
    // Has to match the writer's output byte for byte, spacing and field order included; a change
    // of format is caught by the check below, before the replacement is made.
    const std::string wrongFirst = "{\"task\":1,\"chosen\":1,\"right\":false";
    const auto at = other.find(wrongFirst);
    QVERIFY2(at != std::string::npos, line.c_str());
    // Only the flag changes: option 1 is now claimed right although the test's key for this task
    // is another option, and that contradiction is what the window must notice.
    other.replace(at, wrongFirst.size(), "{\"task\":1,\"chosen\":1,\"right\":true");
    QTest::addRow("answers that do not fit the test")
        << true << QString::fromStdString(other)
        << "Ответы этой попытки не сходятся с заданиями теста: они показаны номерами, без заданий."
        << QStringList{"Задание 1: выбран ответ 1, верно · 7 с"};
  }
  void answersWithoutTheirTestAreNumbers() {
    QFETCH(bool, test);
    QFETCH(QString, details);
    QFETCH(QString, why);
    QFETCH(QStringList, lines);
    // The same pupil and answers as in the details, so that only the test or the altered flag can
    // be the reason for showing numbers.
    const journal::Document document =
        journal::Document::Parse(RecordOf({"Белова", "Анна", "7б", 3, "12341"}));
    // Kept in a variable of its own because the window is given a pointer into it.
    const std::vector<record::Details> read = record::ParseDetails(details.toStdString());
    QCOMPARE(read.size(), 1u);
    // A null test stands for a test file that was not found; otherwise the built-in test is given
    // and the answers are checked against it.
    journalapp::AttemptWindow window(document, document.entries()[0], &read[0], Results(),
                                     test ? &content::BuiltInTest() : nullptr);
    QCOMPARE(window.page().shown, journal::AttemptShown::Numbers);
    const QString text = window.view()->layout().PlainText();
    QVERIFY2(text.contains(why), qPrintable(text));
    for (const QString& line : lines) {
      QVERIFY2(text.contains(line), qPrintable(line + "\n---\n" + text));
    }
    // The five tasks are still placed, but with no option boxes, as there are no tasks to draw.
    QCOMPARE(window.view()->layout().tasks().size(), 5u);
    for (const journalapp::PlacedTask& task : window.view()->layout().tasks()) {
      QVERIFY(task.options.empty());
    }
  }

  // Double-click or Enter on a row opens that row's attempt, whatever the order and the
  // filter: never its neighbour in the file.
  void aRowOpensItsOwnAttempt_data() {
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QString>("klass");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("pupil");
    QTest::addColumn<int>("variant");
    // With surnames descending the rows are Дмитриев, Громова, Волков, Белова, Абрамов, so row 1
    // is Громова. With 7б chosen they are Дмитриев, Волков, Белова.
    QTest::addRow("double-click, all") << false << "" << 1 << "Громова Юлия" << 4;
    QTest::addRow("enter, all") << true << "" << 3 << "Белова Анна" << 2;
    QTest::addRow("double-click, 7б") << false << "7б" << 1 << "Волков Илья" << 3;
    QTest::addRow("enter, 7б") << true << "7б" << 0 << "Дмитриев Лев" << 1;
    QTest::addRow("enter, 7б, last") << true << "7б" << 2 << "Белова Анна" << 2;
  }
  void aRowOpensItsOwnAttempt() {
    QFETCH(bool, enter);
    QFETCH(QString, klass);
    QFETCH(int, row);
    QFETCH(QString, pupil);
    QFETCH(int, variant);
    // Each pupil has a different set of answers, so the chosen options on the opened page show
    // whose attempt it is. In the file the order is ascending; sorted the other way, Волков would
    // stay at index 2, which is why the unfiltered rows avoid him.
    const Sat sat[] = {{"Абрамов", "Олег", "7а", 1, "11111"},
                       {"Белова", "Анна", "7б", 2, "22222"},
                       {"Волков", "Илья", "7б", 3, "33333"},
                       {"Громова", "Юлия", "7а", 4, "44444"},
                       {"Дмитриев", "Лев", "7б", 1, "12341"}};
    std::string records;
    std::string details;
    int id = 0;
    for (const Sat& one : sat) {
      records += RecordOf(one);
      // The id is raised before use, giving id-1 to id-5, one for each attempt.
      details += DetailsOf(one, ++id);
    }
    // Both files and their directory must exist before OpenFile, which is given only the path of
    // the records.
    QDir(dir_.path()).mkpath("rezultat");
    support::WriteFile(std::filesystem::path(Results().toStdU16String()), records);
    support::WriteFile(std::filesystem::path(dir_.filePath("rezultat/rez.jsonl").toStdU16String()),
                       details);

    journalapp::JournalWindow w;
    w.OpenFile(Results());
    w.resize(1000, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.model()->attempts().size(), 5u);
    w.table()->sortByColumn(journalapp::ColumnAt(journal::Column::Surname), Qt::DescendingOrder);
    if (!klass.isEmpty()) {
      // The item is looked up by its data, not its label; three of the five pupils are in 7б.
      w.classFilter()->setCurrentIndex(w.classFilter()->findData(klass));
      QCOMPARE(w.model()->rowCount(), 3);
    }
    // The row asked for is not where its record stands in the file.
    QVERIFY(w.model()->rows()[static_cast<std::size_t>(row)] != static_cast<std::size_t>(row));

    // Taken after sorting and filtering, since both change which record a row number means.
    const QModelIndex index = w.model()->index(row, journalapp::ColumnAt(journal::Column::Surname));
    if (enter) {
      // The key press goes to the table and acts on its current row, so the focus and the current
      // index are set first.
      w.table()->setFocus();
      w.table()->setCurrentIndex(index);
      QTest::keyClick(w.table(), Qt::Key_Return);
    } else {
      // Brings the row into view, so that the centre of its rectangle is a point that can be
      // clicked.
      w.table()->scrollTo(index);
      // A double-click as the desktop sends it: a click, then the second press as a double one.
      const QPoint at = w.table()->visualRect(index).center();
      // visualRect is in viewport coordinates, so the mouse events go to the viewport and not to
      // the table.
      QTest::mouseClick(w.table()->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(w.table()->viewport(), Qt::LeftButton, {}, at);
    }
    const QList<journalapp::AttemptWindow*> opened = w.findChildren<journalapp::AttemptWindow*>();
    // Exactly one: the single click that precedes the double one must not open a window too.
    QCOMPARE(opened.size(), 1);
    const journal::AttemptPage& page = opened[0]->page();
    QCOMPARE(QString::fromStdString(page.pupil), pupil);
    QCOMPARE(page.shown, journal::AttemptShown::Tasks);
    QCOMPARE(page.facts[0], "Вариант " + std::to_string(variant));
    // The expected digits are found by surname, because the page's pupil begins with it.
    const std::string chosen = [&] {
      for (const Sat& one : sat) {
        if (pupil.startsWith(QString::fromUtf8(one.surname))) {
          return std::string(one.chosen);
        }
      }
      return std::string();
    }();
    for (const journal::AttemptTask& task : page.tasks) {
      QCOMPARE(task.chosen, chosen[static_cast<std::size_t>(task.number - 1)] - '0');
    }
    QVERIFY(opened[0]->isVisible());
    // Deleting the child takes it off its parent's list, so the journal window does not delete it
    // again.
    delete opened[0];
  }

  // The page prints on one A4 page with the pupil's name and the tasks, formulas as outlines
  // (no pictures in the file); with the details, without them, and as numbers alike.
  void printsOnOnePage_data() {
    // The enumerator travels as an int and is cast back in the test; its number also gives each
    // PDF its own name.
    QTest::addColumn<int>("shown");
    QTest::addRow("tasks") << static_cast<int>(journal::AttemptShown::Tasks);
    QTest::addRow("numbers") << static_cast<int>(journal::AttemptShown::Numbers);
    QTest::addRow("figures") << static_cast<int>(journal::AttemptShown::Figures);
  }
  void printsOnOnePage() {
    QFETCH(int, shown);
    for (const char* tool : {"pdfinfo", "pdftotext", "pdfimages"}) {
      if (QStandardPaths::findExecutable(tool).isEmpty()) {
        QSKIP("poppler-utils are not installed");
      }
    }
    const auto kind = static_cast<journal::AttemptShown>(shown);
    const Attempt attempt({"Ёжикова", "Мария", "7б", 2, "12341"});
    // The inputs decide the kind of page: no details gives figures, details without a test give
    // numbers, and both together give tasks.
    const journal::AttemptPage page = journal::DescribeAttempt(
        attempt.document, attempt.entry(),
        kind == journal::AttemptShown::Figures ? nullptr : &attempt.details[0],
        kind == journal::AttemptShown::Tasks ? &content::BuiltInTest() : nullptr);
    QCOMPARE(static_cast<int>(page.shown), shown);
    const QString pdf = dir_.filePath(QStringLiteral("attempt-%1.pdf").arg(shown));
    {
      // The inner block closes the file, so all its bytes are written out before the tools open
      // it.
      QFile file(pdf);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(journalapp::AttemptPdf(page));
    }
    const QString info = Run("pdfinfo", {pdf});
    // The newline after the 1 matters: without it 10 or 12 pages would match too.
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595 x 842 pts \\(A4\\)")),
             qPrintable(info));
    // The dash sends the text to standard output, where Run reads it.
    const QString text = Run("pdftotext", {pdf, "-"});
    QVERIFY2(text.contains("Ёжикова Мария"), qPrintable(text));
    for (int task = 1; task <= 5; ++task) {
      // An equality, so the task headings must be present on two kinds of page and absent from the
      // one with figures only.
      QVERIFY2(text.contains(QStringLiteral("Задание %1").arg(task)) ==
                   (kind != journal::AttemptShown::Figures),
               qPrintable(text));
    }
    if (kind == journal::AttemptShown::Tasks) {
      QVERIFY(text.contains("верный ответ"));
    }
    // The header and its rule, and no picture after them.
    const QStringList images = Run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(images.size(), 2);
  }

  // "Сохранить в PDF" never writes over the results file, and says so over the window.
  void savingRefusesTheResultsFile() {
    const Attempt attempt({"Белова", "Анна", "7б", 1, "12341"});
    QDir(dir_.path()).mkpath("rezultat");
    const std::string records = RecordOf({"Белова", "Анна", "7б", 1, "12341"});
    support::WriteFile(std::filesystem::path(Results().toStdU16String()), records);
    journalapp::AttemptWindow window(attempt.document, attempt.entry(), &attempt.details[0],
                                     Results());
    QVERIFY(!window.SavePdf(Results()));
    // The attempt window is never shown in this test, so the message must be a window of its own
    // to be visible. SavePdf also has to return while the message is up; one that waited for a
    // click would hang here.
    QVERIFY(window.saveError() != nullptr && window.saveError()->isVisible());
    // The bytes are compared as well, since a refusal that had already opened the file for writing
    // would have emptied it.
    QCOMPARE(support::ReadFile(std::filesystem::path(Results().toStdU16String())), records);
    const QString pdf = dir_.filePath("Белова.pdf");
    // Another name in the same directory works, so the refusal depends on the target and not on
    // the window or the page.
    QVERIFY(window.SavePdf(pdf));
    QVERIFY(QFile(pdf).size() > 1000);
  }
};

int main(int argc, char** argv) {
  // Called before the application object is made, so that the font choice is in place when Qt
  // starts up.
  ui::UseEmbeddedFontsOnly();
  QApplication app(argc, argv);
  // Both names are set before any window exists, so settings opened under the application's
  // default names stay apart from the user's own.
  QApplication::setOrganizationName(QStringLiteral("mathtest-tests"));  // settings of its own
  QApplication::setApplicationName(QStringLiteral("attempt_window_tests"));
  QApplication::setFont(ui::WindowFont(9.75));
  // Declared after the application, so it is destroyed first, while Qt is still running.
  AttemptWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "AttemptWindowTest.moc"
