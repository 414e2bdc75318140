#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <filesystem>

#include "../forms/OffscreenScreen.h"
#include "../support/TestSupport.h"
#include "Exports.h"
#include "JournalWindow.h"
#include "SummaryView.h"
#include "TaskChoosers.h"
#include "TaskTable.h"
#include "content/QuestionBank.h"
#include "forms/WindowStyle.h"
#include "formula/RichTextView.h"
#include "log/DetailsLine.h"
#include "log/ResultLog.h"
#include "record/Record.h"
#include "session/AnswerKey.h"
#include "text/Cp1251.h"
#include "text/Sha256.h"
#include "text/Utf8.h"
#include "ui/ProgramStart.h"
#include "ui/WindowFonts.h"

using record::BuildRecord;
using support::Figures;

namespace {

std::string Bytes(const QString& path) {
  return support::ReadFile(std::filesystem::path(path.toStdU16String()));
}

// The start of a program file: no text, with zero bytes and a line break in it.
std::string Binary() {
  static const char kBytes[] =
      "\x7f"
      "ELF\x02\x01\x01\0\0\xff\xfe\n\x01\x02";
  return std::string(kBytes, sizeof kBytes - 1);
}

void Write(const QString& path, const std::string& bytes) {
  support::WriteFile(std::filesystem::path(path.toStdU16String()), bytes);
}

}  // namespace

// The attempts of the fixture's three records, as the test program writes them: Белова on
// PC-02 first, then Яковлев and Ёжиков on PC-01.
void WriteDetailsOf(const QString& path) {
  struct Sat {
    const char* surname;
    const char* firstName;
    const char* klass;
    int variant;
    int right;
    const char* computer;
    const char* started;
    const char* finished;
  };
  const Sat sat[] = {{"Белова", "Анна", "7б", 2, 5, "PC-02", "2026-12-21T10:00:00.000+03:00",
                      "2026-12-21T10:04:38.000+03:00"},
                     {"Яковлев", "Иван", "10а", 1, 3, "PC-01", "2026-12-21T10:01:00.000+03:00",
                      "2026-12-21T10:02:30.000+03:00"},
                     {"Ёжиков", "Пётр; мл.", "7б", 3, 1, "PC-01", "2026-12-21T10:05:00.000+03:00",
                      "2026-12-21T10:09:00.000+03:00"}};
  std::string lines;
  for (const Sat& one : sat) {
    session::Sitting d;
    int right = one.right;
    for (int task = 1; task <= 5; ++task) {
      const int key = session::AnswerKey(task, one.variant);
      const int chosen = right-- > 0 ? key : key % 4 + 1;
      d.answers.push_back({task, chosen, chosen == key, 10.0 * task});
    }
    lines += record::BuildDetailsLine(
        Figures(one.surname, one.firstName, one.klass, one.variant, one.right), d,
        {one.computer, "pupil", "1.0"}, std::string("id-") + one.computer + one.started,
        one.started, one.finished);
  }
  Write(path, lines);
}

// A teacher's test of two variants of two tasks: a standing formula with three options, then a
// prompt with a formula in its line and two options.
const char kFractions[] =
    "// Название: Дроби\n"
    "$CATEGORY: Вариант 1\n"
    "::А:: Сколько будет $$ \\frac{1}{2}+\\frac{1}{4} $$ {~\\( 1 \\) =\\( \\frac{3}{4} \\) "
    "~\\( \\frac{2}{6} \\)}\n\n"
    "::Б:: Чему равно \\( 2^{3} \\)? {=\\( 8 \\) ~\\( 6 \\)}\n\n"
    "$CATEGORY: Вариант 2\n"
    "::А:: Сколько будет $$ \\frac{1}{3}+\\frac{1}{3} $$ {=\\( \\frac{2}{3} \\) ~\\( 1 \\) "
    "~\\( \\frac{2}{6} \\)}\n\n"
    "::Б:: Чему равно \\( 3^{2} \\)? {~\\( 6 \\) =\\( 9 \\)}\n";

// A teacher's test of word problems, a variant of three tasks: a long prompt with long text
// options; a long prompt with a formula in its line and a standing formula; a short prompt with
// a wide standing formula and four wide formula options.
const char kProblems[] =
    "// Название: Задачи\n"
    "$CATEGORY: Вариант 1\n"
    "::Поезда:: Поезд вышел из города в 8 часов утра и шёл со скоростью 60 км/ч, а через два "
    "часа вслед за ним из того же города вышел второй поезд со скоростью 90 км/ч. Через сколько "
    "часов после своего выхода второй поезд догонит первый, если оба идут без остановок и с "
    "постоянной скоростью? {=Через 4 часа ~Через 2 часа ~Через 6 часов ~Второй поезд не догонит "
    "первый}\n\n"
    "::Участок:: Длина участка прямоугольной формы на 12 м больше его ширины, а площадь участка "
    "равна 160 квадратным метрам. Найдите периметр участка в метрах, если его ширина \\( x \\) "
    "удовлетворяет уравнению $$ x^{2}+12x-160=0 $$ {=\\( 56 \\) ~\\( 40 \\) ~\\( 52 \\) "
    "~\\( 28 \\)}\n\n"
    "::Дробь:: Упростите выражение $$ \\frac{a^{2}-b^{2}}{a^{2}+2ab+b^{2}} \\cdot "
    "\\frac{(a+b)^{3}}{a-b} $$ {=\\( \\frac{(a+b)^{2}(a-b)}{a-b} \\) "
    "~\\( \\frac{(a-b)^{2}(a+b)}{(a+b)^{2}} \\) ~\\( \\frac{(a+b)^{3}}{(a-b)(a+b)} \\) "
    "~\\( (a^{2}-b^{2})(a+b) \\)}\n";

// A pupil's test of a teacher's test file (the fractions' unless told): the record and its
// details line naming the test.
struct FileAttempt {
  const char* surname;
  int variant;
  std::vector<int> chosen;
};
void WriteFileTest(const QString& results, const std::vector<FileAttempt>& attempts,
                   const char* gift = kFractions, const std::string& title = "Дроби") {
  const content::GiftRead read = content::ReadGiftTest(gift);
  const session::TestPlan plan = content::PlanOf(read.test);
  const record::TestSource source{title, title + ".gift", text::Sha256Hex(gift)};
  std::string records;
  std::string details;
  for (const FileAttempt& a : attempts) {
    session::Sitting sitting;
    int right = 0;
    for (std::size_t k = 0; k < a.chosen.size(); ++k) {
      const bool ok = a.chosen[k] == plan.RightOption(static_cast<int>(k) + 1, a.variant);
      right += ok ? 1 : 0;
      sitting.answers.push_back({static_cast<int>(k) + 1, a.chosen[k], ok, 4.0});
    }
    session::ResultFigures f = Figures(a.surname, "Анна", "7б", a.variant, right);
    const auto answered = static_cast<std::int16_t>(a.chosen.size());
    f.IncorrectCount = session::SessionValue::Integer(static_cast<std::int16_t>(answered - right));
    f.AnsweredCount = session::SessionValue::Integer(answered);
    f.Grade = session::SessionValue::Integer(static_cast<std::int16_t>(plan.Grade(right)));
    records += BuildRecord(f);
    details += record::BuildDetailsLine(f, sitting, {"PC-01", "pupil", "1.0"}, record::NewTestId(),
                                        "2026-12-21T10:00:00.000+03:00",
                                        "2026-12-21T10:03:00.000+03:00", &source);
  }
  Write(results, records);
  Write(QString::fromStdString(record::DetailsFilePath(results.toStdString())), details);
}

// Stands in for the desktop's file manager: keeps the folders it is asked to open.
class FolderOpener : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened << url; }
};

class JournalWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  QString Results() const { return dir_.filePath("rezultat/rez.txt"); }

  QStringList Column(journalapp::JournalWindow& w, int column) {
    QStringList cells;
    for (int r = 0; r < w.model()->rowCount(); ++r) {
      cells << w.model()->index(r, column).data().toString();
    }
    return cells;
  }

 private slots:
  void init() {
    QDir(dir_.path()).mkpath("rezultat");
    Write(Results(), BuildRecord(Figures("Яковлев", "Иван", "10а", 1, 3)) +
                         BuildRecord(Figures("Белова", "Анна", "7б", 2, 5)) +
                         text::EncodeCp1251("проверено") + "\r\n" +
                         BuildRecord(Figures("Ёжиков", "Пётр; мл.", "7б", 3, 1)));
  }

  // A drop box's tests in files of their own beside rez.txt: shown after the file's rows, said
  // in the notice, gathered into rez.txt by the teacher with nothing in the table changing.
  void dropBoxTestsAreShownAndGathered() {
    const auto removeDetails = qScopeGuard([this] {
      QFile::remove(dir_.filePath("rezultat/rez.jsonl"));
      for (const QString& name : QDir(dir_.filePath("rezultat")).entryList({"rez-*"})) {
        QFile::remove(dir_.filePath("rezultat/" + name));
      }
    });
    WriteDetailsOf(dir_.filePath("rezultat/rez.jsonl"));
    const auto own = [this](const char* surname, char id, const char* finished) {
      const auto figures = Figures(surname, "", "7б", 1, 4);
      const std::string ids(32, id);
      Write(dir_.filePath(QString::fromStdString("rezultat/rez-" + ids + ".txt")),
            BuildRecord(figures) + record::BuildDetailsLine(figures, {}, {"PC-03", "p", "1.0"}, ids,
                                                            finished, finished));
    };
    own("Юрьев", 'b', "2026-12-21T10:20:00.000+03:00");
    own("Щукин", 'a', "2026-12-21T10:15:00.000+03:00");
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    const QStringList before = Column(w, 1);
    QCOMPARE(before, (QStringList{"Яковлев", "Белова", "не запись: проверено", "Ёжиков", "Щукин",
                                  "Юрьев"}));
    QVERIFY(w.notice()->text().contains(
        "Результатов, сохранённых отдельными файлами рядом с rez.txt: 2"));
    QVERIFY(w.gatherAction()->isVisible());
    QCOMPARE(w.model()->DetailsAt(4)->computer, std::string("PC-03"));
    QVERIFY(w.Gather().contains("дописано результатов: 2"));
    QCOMPARE(Column(w, 1), before);
    QVERIFY(!w.gatherAction()->isVisible());
    QVERIFY(!w.notice()->text().contains("отдельными файлами"));
    QVERIFY(!QFileInfo::exists(dir_.filePath("rezultat/rez-" + QString(32, 'a') + ".txt")));
    QVERIFY(Bytes(Results()).ends_with(BuildRecord(Figures("Юрьев", "", "7б", 1, 4))));
    QCOMPARE(w.model()->DetailsAt(5)->id, std::string(32, 'b'));
  }

  // "Новый учебный год…": asked with the files named, both renamed to the year of the latest
  // attempt; the window shows rez.txt still to come, and the archive, first under "Недавние",
  // opens with its attempts and their analysis. An archive begins no year of its own; from the
  // command line the same.
  void newSchoolYearKeepsTheAnalysisWithTheArchive() {
    const QString archive = dir_.filePath("rezultat/rez-2026-2027.txt");
    const auto removeFiles = qScopeGuard([this] {
      for (const QString& name : QDir(dir_.filePath("rezultat")).entryList(QDir::Files)) {
        QFile file(dir_.filePath("rezultat/" + name));
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
        file.remove();
      }
    });
    WriteDetailsOf(dir_.filePath("rezultat/rez.jsonl"));
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    QVERIFY(w.newYearAction()->isVisible());
    bool ok = false;
    const QString question = w.NewYearQuestion(&ok);
    QVERIFY2(ok, qPrintable(question));
    for (const QString& named :
         {QDir::toNativeSeparators(Results()), QString("rez-2026-2027.txt"), QString("rez.jsonl"),
          QString("rez-2026-2027.jsonl"), QString("2026–2027")}) {
      QVERIFY2(question.contains(named), qPrintable(question));
    }
    const QString told = w.StartNewYear();
    QVERIFY2(told.contains("rez-2026-2027.txt"), qPrintable(told));
    QCOMPARE(w.path(), Results());
    QVERIFY(!QFileInfo::exists(Results()));
    QVERIFY(!w.showingTable());
    QVERIFY(w.message()->text().contains("Файл появится"));
    QCOMPARE(journalapp::JournalWindow::RecentFiles().value(0), Results());
    QCOMPARE(journalapp::JournalWindow::RecentFiles().value(1), archive);

    w.OpenFile(archive);
    QCOMPARE(Column(w, 1), (QStringList{"Яковлев", "Белова", "не запись: проверено", "Ёжиков"}));
    QCOMPARE(w.model()->DetailsAt(1)->computer, std::string("PC-02"));
    QCOMPARE(w.tasks()->rowCount(), 15);
    QVERIFY(!w.NewYearQuestion(&ok).isEmpty());
    QVERIFY(!ok);

    Write(Results(), BuildRecord(Figures("Новиков", "", "7б", 1, 2)));
    QProcess run;
    run.start(JOURNAL_EXE, {"--new-year", Results()});
    QVERIFY(run.waitForFinished(30000));
    const QString said = QString::fromUtf8(run.readAllStandardError());
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(said.contains("rez-2026-2027 (2).txt"), qPrintable(said));
    QVERIFY(QFileInfo::exists(dir_.filePath("rezultat/rez-2026-2027 (2).txt")));
    run.start(JOURNAL_EXE, {"--new-year", Results()});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 1);
  }

  // Records the details file has no line for are counted where the teacher sees them.
  void recordsWithoutDetailsAreCounted() {
    const auto removeDetails =
        qScopeGuard([this] { QFile::remove(dir_.filePath("rezultat/rez.jsonl")); });
    journalapp::JournalWindow w;
    Write(dir_.filePath("rezultat/rez.jsonl"), "");
    w.OpenFile(Results());
    QVERIFY(!w.notice()->text().contains("без подробностей"));
    WriteDetailsOf(dir_.filePath("rezultat/rez.jsonl"));
    Write(Results(), Bytes(Results()) + BuildRecord(Figures("Новиков", "", "7б", 1, 2)));
    w.Reload();
    QVERIFY2(w.notice()->text().contains("Записей без подробностей ответов: 1"),
             qPrintable(w.notice()->text()));
  }

  // Records and their attempts appended while the window follows the files, some written after
  // later ones started: the tasks' analysis and the lessons are those of a window that opens
  // the files afresh, with or without a filter.
  void appendsShowAsAFreshOpen_data() {
    QTest::addColumn<int>("klass");  // the places chosen in the filters' boxes
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("attempts");
    QTest::newRow("no filter") << 0 << 0 << 0;
    QTest::newRow("a class") << 1 << 0 << 0;
    QTest::newRow("a variant") << 0 << 2 << 0;
    QTest::newRow("each pupil's latest") << 0 << 0 << 2;
  }
  void appendsShowAsAFreshOpen() {
    QFETCH(int, klass);
    QFETCH(int, variant);
    QFETCH(int, attempts);
    const QString folder = dir_.filePath("follow/rezultat");
    QVERIFY(QDir().mkpath(folder));
    const QString results = folder + "/rez.txt";
    const QString details = folder + "/rez.jsonl";
    const auto removeFolder =
        qScopeGuard([this] { QDir(dir_.filePath("follow")).removeRecursively(); });
    const char* surnames[] = {"Белова", "Яковлев", "Ёжиков", "Ким", "Аксенов"};
    // The i-th pupil's record and attempt: lessons of a few minutes apart, an hour between
    // them, and every fifth attempt written after later ones started.
    const auto test = [&](int i) {
      const int variantOf = i % 4 + 1;
      int right = i % 6;
      const auto figures = Figures(surnames[i % 5], "Анна", i % 3 == 0 ? "10а" : "7б", variantOf,
                                   std::min(right, 5));
      session::Sitting sitting;
      for (int task = 1; task <= 5; ++task) {
        const int key = session::AnswerKey(task, variantOf);
        const int chosen = right-- > 0 ? key : key % 4 + 1;
        sitting.answers.push_back({task, chosen, chosen == key, 10.0 * task + i % 7});
      }
      const int minute = 9 * 60 + i * 4 + (i / 6) * 60 - (i % 5 == 4 ? 45 : 0);
      const auto at = [](int m) {
        return QStringLiteral("2026-12-21T%1:%2:00.000+03:00")
            .arg(m / 60, 2, 10, QLatin1Char('0'))
            .arg(m % 60, 2, 10, QLatin1Char('0'))
            .toStdString();
      };
      return std::make_pair(
          BuildRecord(figures),
          record::BuildDetailsLine(figures, sitting, {"PC-01", "pupil", "1.0"},
                                   "id-" + std::to_string(i), at(minute), at(minute + 3)));
    };
    std::string records, lines;
    for (int i = 0; i < 4; ++i) {
      records += test(i).first;
      lines += test(i).second;
    }
    Write(results, records);
    Write(details, lines);
    const auto filter = [&](journalapp::JournalWindow& w) {
      w.classFilter()->setCurrentIndex(klass);
      w.variantFilter()->setCurrentIndex(variant);
      w.attemptsFilter()->setCurrentIndex(attempts);
    };
    journalapp::JournalWindow w;
    w.OpenFile(results);
    filter(w);
    for (int i = 4; i < 20; ++i) {
      // The record and its attempt seen at once, or either first.
      const auto [record, line] = test(i);
      if (i % 3 != 1) {
        Write(results, Bytes(results) + record);
      }
      if (i % 3 != 2) {
        Write(details, Bytes(details) + line);
      }
      w.Reload();
      if (i % 3 == 1) {
        Write(results, Bytes(results) + record);
      }
      if (i % 3 == 2) {
        Write(details, Bytes(details) + line);
      }
      w.Reload();
    }
    QCOMPARE(w.model()->attempts().size(), std::size_t{20});
    journalapp::JournalWindow fresh;
    fresh.OpenFile(results);
    filter(fresh);
    QVERIFY(!fresh.tasks()->sums().empty());
    QVERIFY(w.tasks()->sums() == fresh.tasks()->sums());
    QVERIFY(w.tasks()->sums() == w.model()->TasksShown());  // summed at once
    const auto cells = [](journalapp::JournalWindow& one) {
      QStringList texts;
      for (int r = 0; r < one.tasks()->rowCount(); ++r) {
        for (int c = 0; c < one.tasks()->columnCount(); ++c) {
          const QTableWidgetItem* item = one.tasks()->item(r, c);
          texts << (item == nullptr ? QString()
                                    : item->text() + " " + item->background().color().name());
        }
      }
      return texts;
    };
    QCOMPARE(cells(w), cells(fresh));
    const auto lessons = [](journalapp::JournalWindow& one) {
      QStringList texts;
      for (int k = 0; k < one.lessonFilter()->count(); ++k) {
        texts << one.lessonFilter()->itemText(k);
      }
      return texts;
    };
    QVERIFY(lessons(fresh).size() > 4);
    QCOMPARE(lessons(w), lessons(fresh));
    QCOMPARE(w.notice()->text(), fresh.notice()->text());

    // Both files replaced by others: all made again from them.
    records.clear();
    lines.clear();
    for (int i = 20; i < 27; ++i) {
      records += test(i).first;
      lines += test(i).second;
    }
    Write(results, records);
    Write(details, lines);
    w.Reload();
    QCOMPARE(w.model()->attempts().size(), std::size_t{7});
    journalapp::JournalWindow again;
    again.OpenFile(results);
    filter(again);
    QVERIFY(w.tasks()->sums() == again.tasks()->sums());
    QVERIFY(w.tasks()->sums() == w.model()->TasksShown());
    QCOMPARE(lessons(w), lessons(again));
  }

  // A large attempts file is read after the rows are shown: the rows come first, and the
  // attempts, paired as when read at once, follow with the notice of the records they lack.
  void largeAttemptsFollowTheRows() {
    QDir(dir_.path()).mkpath("big");
    const QString results = dir_.filePath("big/rez.txt");
    const QString details = dir_.filePath("big/rez.jsonl");
    std::string records;
    std::string lines;
    constexpr int kRecords = 2500;
    for (int i = 0; i < kRecords; ++i) {
      const auto figures = Figures("Ученик" + std::to_string(i % 700), "", "7б", 1 + i % 3, i % 6);
      records += BuildRecord(figures);
      if (i != 1234) {
        session::Sitting d;
        for (int task = 1; task <= 5; ++task) {
          d.answers.push_back({task, 1 + task % 4, task <= i % 6, 10.5 * task});
        }
        lines += record::BuildDetailsLine(figures, d, {"PC-01", "pupil", "1.0"},
                                          "id" + std::to_string(i), "2026-12-21T10:00:00.000+03:00",
                                          "2026-12-21T10:04:38.000+03:00");
      }
    }
    QVERIFY(lines.size() > journalapp::JournalModel::kReadApartBytes);
    Write(results, records);
    Write(details, lines);
    journalapp::JournalWindow w;
    w.OpenFile(results);
    QCOMPARE(w.model()->rowCount(), kRecords);
    QVERIFY(!w.model()->hasDetails());  // not before the rows are shown
    QTRY_COMPARE(w.model()->attempts().size(), std::size_t{kRecords - 1});
    QTRY_VERIFY2(w.notice()->text().contains("Записей без подробностей ответов: 1"),
                 qPrintable(w.notice()->text()));
    journalapp::JournalModel atOnce;
    atOnce.SetDocument(journal::ReadResultsFile(results.toStdString()).document);
    atOnce.RefreshDetails(details.toStdString());
    for (int r = 0; r < kRecords; ++r) {
      const record::Details* a = w.model()->DetailsAt(r);
      const record::Details* b = atOnce.DetailsAt(r);
      QCOMPARE(a == nullptr, b == nullptr);
      if (a != nullptr) {
        QCOMPARE(a->id, b->id);
      }
    }
    QVERIFY(w.model()->index(0, journalapp::ColumnAt(journalapp::DetailColumn::Started)).isValid());
  }

  // An attempts file past the read limit is named in the notice, never skipped in silence.
  void attemptsFileTooLargeIsTold() {
    const QString details = dir_.filePath("rezultat/rez.jsonl");
    const auto removeDetails = qScopeGuard([details] { QFile::remove(details); });
    WriteDetailsOf(details);
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    QCOMPARE(w.model()->attempts().size(), std::size_t{3});
    std::filesystem::resize_file(std::filesystem::path(details.toStdU16String()),
                                 journal::kMaxFileBytes + 1);  // sparse
    w.Reload();
    QTRY_VERIFY2(w.notice()->text().contains("Файл rez.jsonl слишком велик (256 МБ, журнал "
                                             "читает до 256 МБ)"),
                 qPrintable(w.notice()->text()));
    QVERIFY(!w.model()->hasDetails());
  }

  // Lines of the attempts file that cannot be read, or are of another version, are told by
  // their numbers in the notice and on the command line, and are not counted.
  void damagedAttemptsAreToldByLine() {
    const QString details = dir_.filePath("rezultat/rez.jsonl");
    const auto removeDetails = qScopeGuard([details] { QFile::remove(details); });
    WriteDetailsOf(details);
    std::string later = Bytes(details).substr(0, Bytes(details).find('\n') + 1);
    later.replace(later.find("mathtest-attempt/1"), 18, "mathtest-attempt/2");
    Write(details, Bytes(details) + "{\"format\":\"mathtest-attempt/1\",\"id\":\"x\n" + later);
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    QCOMPARE(w.model()->attempts().size(), std::size_t{3});
    QVERIFY2(w.notice()->text().contains("В файле rez.jsonl строка 4 повреждена"),
             qPrintable(w.notice()->text()));
    QVERIFY(w.notice()->text().contains(
        "строка 5 записана в формате mathtest-attempt/2, который эта версия журнала не читает"));
    // One more line cut short, while the window follows the file.
    Write(details, Bytes(details) + "{\"format\":\"mathtest-attempt/1\",\"surname\":\n");
    w.Reload();
    QVERIFY2(w.notice()->text().contains("повреждены (оборваны или не читаются) строки 4 и 6"),
             qPrintable(w.notice()->text()));
    QCOMPARE(w.model()->attempts().size(), std::size_t{3});

    QProcess run;
    run.start(JOURNAL_EXE, {"--tasks", dir_.filePath("задания.csv"), Results()});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    const QString said = QString::fromUtf8(run.readAllStandardError());
    QVERIFY2(said.contains("строки 4 и 6") && said.contains("mathtest-attempt/2"),
             qPrintable(said));
  }

  void opensSortsFiltersAndExports() {
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    QVERIFY(w.showingTable());
    QCOMPARE(Column(w, 1), (QStringList{"Яковлев", "Белова", "не запись: проверено", "Ёжиков"}));
    QCOMPARE(w.model()->index(2, 0).data().toString(), QString("стр. 11"));
    w.table()->sortByColumn(1, Qt::AscendingOrder);
    QCOMPARE(Column(w, 1), (QStringList{"Белова", "Ёжиков", "Яковлев", "не запись: проверено"}));
    w.classFilter()->setCurrentIndex(w.classFilter()->findData("7б"));
    QCOMPARE(Column(w, 1), (QStringList{"Белова", "Ёжиков"}));
    const QString csv = dir_.filePath("7б.csv");
    QVERIFY(w.Export("--csv", csv));
    QCOMPARE(Bytes(csv),
             std::string("\xEF\xBB\xBF№;Фамилия;Имя;Класс;Вариант;Правильных;Неправильных;Всего;"
                         "Оценка\r\n2;Белова;Анна;7б;2;5;0;5;5\r\n"
                         "3;Ёжиков;\"Пётр; мл.\";7б;3;1;4;5;1\r\n"));
    w.classFilter()->setCurrentIndex(0);
    w.search()->setText("ИВАН");
    QCOMPARE(Column(w, 1), (QStringList{"Яковлев"}));
    const QString pdf = dir_.filePath("report.pdf");
    QVERIFY(w.Export("--pdf", pdf));
    QVERIFY(Bytes(pdf).starts_with("%PDF"));
  }

  // A refused or failed export is told in a box over the window, which keeps its table, its
  // filter, its sums and the tab the teacher was on.
  void failedExportKeepsTheView_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("out");  // {r} stands for the results file, {d} for the folder
    QTest::addColumn<QString>("said");
    QTest::newRow("over the results file") << "--csv"
                                           << "{r}"
                                           << "сам файл результатов";
    QTest::newRow("over another results file") << "--pdf"
                                               << "{d}/copy.txt"
                                               << "записаны результаты тестов";
    QTest::newRow("over the attempts file") << "--xlsx"
                                            << "{d}/rezultat/rez.jsonl"
                                            << "файл подробностей попыток";
    QTest::newRow("into a missing folder") << "--csv"
                                           << "{d}/нет такой папки/7б.csv"
                                           << "Не удалось записать файл";
  }
  void failedExportKeepsTheView() {
    QFETCH(QString, option);
    QFETCH(QString, out);
    QFETCH(QString, said);
    out.replace("{r}", Results()).replace("{d}", dir_.path());
    const auto removeDetails =
        qScopeGuard([this] { QFile::remove(dir_.filePath("rezultat/rez.jsonl")); });
    WriteDetailsOf(dir_.filePath("rezultat/rez.jsonl"));
    Write(dir_.filePath("copy.txt"), Bytes(Results()));
    const std::string copy = Bytes(dir_.filePath("copy.txt"));
    const std::string attempts = Bytes(dir_.filePath("rezultat/rez.jsonl"));
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    w.classFilter()->setCurrentIndex(w.classFilter()->findData("7б"));
    QVERIFY(w.Export("--csv", dir_.filePath("первая.csv")));  // told until the next export
    QVERIFY(w.savedNote()->isVisibleTo(&w));
    w.views()->setCurrentIndex(1);
    const QStringList rows = Column(w, 1);
    const int tasks = w.tasks()->rowCount();
    QVERIFY(tasks > 0);

    QVERIFY(!w.Export(option.toStdString(), out));
    QVERIFY(w.showingTable());
    QCOMPARE(w.views()->currentIndex(), 1);
    QCOMPARE(Column(w, 1), rows);
    QCOMPARE(w.tasks()->rowCount(), tasks);
    QCOMPARE(w.model()->Summary().all.pupils, 2);
    QVERIFY(w.exportError() != nullptr);
    QVERIFY(w.exportError()->isVisible());
    QVERIFY2(w.exportError()->text().contains(said), qPrintable(w.exportError()->text()));
    QVERIFY(!w.savedNote()->isVisibleTo(&w));
    QCOMPARE(Bytes(dir_.filePath("copy.txt")), copy);
    QCOMPARE(Bytes(dir_.filePath("rezultat/rez.jsonl")), attempts);
    w.exportError()->close();
  }

  // A save that went through says where the file is, and its button opens that folder.
  void savedExportTellsWhereAndOpensTheFolder() {
    FolderOpener opener;
    QDesktopServices::setUrlHandler("file", &opener, "Open");
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler("file"); });
    QDir(dir_.path()).mkpath("сохранённые");
    const QString out = dir_.filePath("сохранённые/7б.csv");
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    QVERIFY(!w.savedNote()->isVisibleTo(&w));
    QVERIFY(w.Export("--csv", out));
    QVERIFY(w.savedNote()->isVisibleTo(&w));
    QVERIFY2(w.savedNote()->text().contains(QDir::toNativeSeparators(out)),
             qPrintable(w.savedNote()->text()));
    QVERIFY(w.openFolderButton()->isVisibleTo(&w));
    QVERIFY(opener.opened.isEmpty());
    QTest::mouseClick(w.openFolderButton(), Qt::LeftButton);
    QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(dir_.filePath("сохранённые"))});
    QVERIFY(w.exportError() == nullptr);
    w.OpenFile(Results());  // the note told of an export of the file shown before
    QVERIFY(!w.savedNote()->isVisibleTo(&w));
  }

  // "Опубликовать для класса…": the published test beside the teacher's, said where in the
  // saved bar; a test with errors told in the box, with its errors, and nothing written.
  void publishingTellsWhereOrWhy() {
    const QString gift = dir_.filePath("Степени.gift");
    Write(gift, "Чему равно \\( 2^{0} \\)? {=1 ~0 ~2}\n");
    const QString out = dir_.filePath("Степени.mtest");
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    QVERIFY(w.Publish(out, gift));
    QVERIFY(w.savedNote()->isVisibleTo(&w));
    QVERIFY2(w.savedNote()->text().contains(QDir::toNativeSeparators(out)),
             qPrintable(w.savedNote()->text()));
    QVERIFY(Bytes(out).starts_with("\xEF\xBB\xBF// mathtest-test/1 "));

    const QString bad = dir_.filePath("плохой.gift");
    Write(bad, "Вопрос {~а ~б}\n");
    QVERIFY(!w.Publish(dir_.filePath("плохой.mtest"), bad));
    QVERIFY(!w.savedNote()->isVisibleTo(&w));
    QVERIFY(w.exportError() != nullptr && w.exportError()->isVisible());
    QVERIFY2(w.exportError()->text().contains("нет верного варианта ответа"),
             qPrintable(w.exportError()->text()));
    QVERIFY(!QFile::exists(dir_.filePath("плохой.mtest")));
    w.exportError()->close();
    QFile::remove(gift);
    QFile::remove(out);
    QFile::remove(bad);
  }

  // A pupil's later attempts are marked beside the name; on a fresh file the marks come once
  // the attempts are counted, and the table is told so.
  void repeatsAreMarkedOnceCounted() {
    std::string bytes;
    for (int i = 0; i < 3000; ++i) {
      bytes += BuildRecord(Figures("Ученик" + std::to_string(i % 1000), "Имя", "7б", 1, 3));
    }
    Write(Results(), bytes);
    journalapp::JournalWindow w;
    QSignalSpy changed(w.model(), &QAbstractItemModel::dataChanged);
    w.OpenFile(Results());
    QCOMPARE(w.model()->rowCount(), 3000);
    const QModelIndex third = w.model()->index(2500, 1);
    const bool markedAtOnce = third.data().toString().contains("3-я попытка");
    QTRY_COMPARE(third.data().toString(), QString("Ученик500 · 3-я попытка"));
    QCOMPARE(w.model()->index(500, 1).data().toString(), QString("Ученик500"));
    if (!markedAtOnce) {
      QTRY_VERIFY(std::any_of(changed.begin(), changed.end(), [](const QList<QVariant>& args) {
        return args[0].toModelIndex().column() <= 1 && args[1].toModelIndex().column() >= 1;
      }));
    }
  }

  // The table's own drawing of its cells gives the pixels the style gives: names and figures,
  // a pupil's later attempt in grey, a note in red, a name too long for its column, a selected
  // row, at the scales of a school's screens.
  void cellsAreDrawnAsTheStyleDrawsThem_data() {
    QTest::addColumn<qreal>("scale");
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("150 %") << 1.5;
    QTest::newRow("200 %") << 2.0;
  }
  void cellsAreDrawnAsTheStyleDrawsThem() {
    QFETCH(qreal, scale);
    Write(Results(), BuildRecord(Figures("Яковлев", "Иван", "10а", 1, 3)) +
                         BuildRecord(Figures("Белова", "Анна", "7б", 2, 5)) +
                         text::EncodeCp1251("проверено") + "\r\n" +
                         BuildRecord(Figures("Римский-Корсаков-Задунайский", "Пётр", "7б", 3, 1)) +
                         BuildRecord(Figures("Яковлев", "Иван", "10а", 4, 4)));
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    w.resize(1000, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.model()->index(4, 1).data().toString(), QString("Яковлев · 2-я попытка"));
    w.table()->selectRow(1);
    w.table()->clearFocus();
    QAbstractItemView* view = w.table();
    const auto draw = [&] {
      QImage image(view->viewport()->size() * scale, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(scale);
      image.fill(Qt::white);
      view->viewport()->render(&image);
      return image;
    };
    const QImage own = draw();
    QAbstractItemDelegate* kept = view->itemDelegate();
    QStyledItemDelegate style;
    view->setItemDelegate(&style);
    const QImage styled = draw();
    view->setItemDelegate(kept);
    QImage blank(own.size(), own.format());
    blank.setDevicePixelRatio(scale);
    blank.fill(Qt::white);
    QVERIFY(own != blank);
    QCOMPARE(own, styled);
  }

  void followsTheFileKeepingSortAndSelection() {
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    w.table()->sortByColumn(1, Qt::AscendingOrder);
    w.table()->selectRow(2);  // Яковлев
    QCOMPARE(w.table()->currentIndex().sibling(2, 1).data().toString(), QString("Яковлев"));
    resultlog::AppendOptions options;
    options.spoolRoot = "-";
    const auto appended =
        resultlog::AppendResultRecord(QDir::toNativeSeparators(dir_.path()).toStdString(),
                                      Figures("Аксенов", "", "7б", 4, 2), options);
    QVERIFY(appended.Saved());
    QTRY_COMPARE_WITH_TIMEOUT(w.model()->rowCount(), 5, 5000);
    QCOMPARE(Column(w, 1),
             (QStringList{"Аксенов", "Белова", "Ёжиков", "Яковлев", "не запись: проверено"}));
    const QModelIndexList selected = w.table()->selectionModel()->selectedRows(1);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected[0].data().toString(), QString("Яковлев"));
  }

  // A record that arrives while the table is sorted is inserted at its place, not rebuilt,
  // stands out for a while, and does not move the rows being read.
  void arrivingRecordsAreInsertedAndTheReadRowsStay() {
    std::string many;
    for (int i = 0; i < 60; ++i) {
      many += BuildRecord(Figures("Петров" + std::to_string(100 + i), "Иван", "7б", 1, 3));
    }
    Write(Results(), many);
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    w.resize(1000, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.table()->sortByColumn(1, Qt::AscendingOrder);
    w.table()->scrollTo(w.model()->index(30, 1), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();
    const QString reading = w.table()
                                ->indexAt(QPoint(0, 0))
                                .sibling(w.table()->indexAt(QPoint(0, 0)).row(), 1)
                                .data()
                                .toString();
    QVERIFY(reading.startsWith("Петров"));
    QSignalSpy resets(w.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(w.model(), &QAbstractItemModel::rowsInserted);
    Write(Results(), many + BuildRecord(Figures("Аксенов", "Лев", "7б", 2, 5)));
    w.Reload();
    QCOMPARE(w.model()->rowCount(), 61);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserts.count(), 1);
    QCOMPARE(w.model()->index(0, 1).data().toString(), QString("Аксенов"));
    const QModelIndex top = w.table()->indexAt(QPoint(0, 0));
    QCOMPARE(top.sibling(top.row(), 1).data().toString(), reading);
    QVERIFY(w.model()->index(0, 1).data(Qt::BackgroundRole).isValid());
    QVERIFY(!w.model()->index(1, 1).data(Qt::BackgroundRole).isValid());
  }

  // With the lesson or the day chosen, a pupil who finishes in it joins the rows shown, even
  // when the attempt comes after its record; the rows there were stay, with the selection.
  void theLessonChosenFollowsItsPupils_data() {
    QTest::addColumn<bool>("today");
    QTest::newRow("the lesson") << false;
    QTest::newRow("today") << true;
  }
  void theLessonChosenFollowsItsPupils() {
    QFETCH(bool, today);
    const QString day = today ? QDate::currentDate().toString("yyyy-MM-dd") : "2026-12-21";
    const auto line = [&](const char* surname, int right, const char* id, const char* at) {
      const std::string started = (day + "T" + at + ":00.000+03:00").toStdString();
      return record::BuildDetailsLine(Figures(surname, "Лев", "7б", 1, right), {},
                                      {"PC-02", "pupil", "1.0"}, id, started, started);
    };
    const QString results = dir_.filePath("урок/rez.txt");
    const QString details = dir_.filePath("урок/rez.jsonl");
    const auto removeLesson =
        qScopeGuard([this] { QDir(dir_.filePath("урок")).removeRecursively(); });
    QVERIFY(QDir(dir_.path()).mkpath("урок"));
    // An earlier lesson, two hours before, and this one.
    Write(results, BuildRecord(Figures("Раньше", "Лев", "7б", 1, 1)) +
                       BuildRecord(Figures("Белов", "Лев", "7б", 1, 2)) +
                       BuildRecord(Figures("Яшин", "Лев", "7б", 1, 3)));
    Write(details, line("Раньше", 1, "id-0", "08:00") + line("Белов", 2, "id-1", "10:00") +
                       line("Яшин", 3, "id-2", "10:05"));
    journalapp::JournalWindow w;
    w.OpenFile(results);
    QTRY_VERIFY(w.model()->hasDetails());
    w.lessonFilter()->setCurrentIndex(today ? 1 : 2);  // "сегодня", or the latest lesson
    QCOMPARE(w.model()->rowCount(), today ? 3 : 2);
    const int surname = journalapp::ColumnAt(journal::Column::Surname);
    w.table()->sortByColumn(surname, Qt::AscendingOrder);
    w.table()->selectRow(static_cast<int>(Column(w, surname).indexOf("Яшин")));
    QSignalSpy resets(w.model(), &QAbstractItemModel::modelReset);
    Write(results, Bytes(results) + BuildRecord(Figures("Аксенов", "Лев", "7б", 1, 5)));
    w.Reload();
    Write(details, Bytes(details) + line("Аксенов", 5, "id-3", "10:20"));
    w.Reload();
    QTRY_COMPARE(w.model()->rowCount(), today ? 4 : 3);
    QCOMPARE(w.model()->index(0, surname).data().toString(), QString("Аксенов"));
    QCOMPARE(resets.count(), 0);
    const QModelIndexList selected = w.table()->selectionModel()->selectedRows(surname);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected[0].data().toString(), QString("Яшин"));
    QVERIFY(w.lessonFilter()->currentText().contains(today ? "сегодня" : "(3)"));
  }

  // An earlier lesson chosen stays chosen when a test of it arrives late (a computer's spool
  // delivered, another computer's file added): the box does not move to the latest lesson.
  void anEarlierLessonChosenKeepsItsPupilsArrivingLate() {
    const auto line = [](const char* surname, int right, const char* id, const char* at) {
      const std::string started = std::string("2026-12-21T") + at + ":00.000+03:00";
      return record::BuildDetailsLine(Figures(surname, "Лев", "7б", 1, right), {},
                                      {"PC-02", "pupil", "1.0"}, id, started, started);
    };
    const QString results = dir_.filePath("поздно/rez.txt");
    const QString details = dir_.filePath("поздно/rez.jsonl");
    const auto removeLesson =
        qScopeGuard([this] { QDir(dir_.filePath("поздно")).removeRecursively(); });
    QVERIFY(QDir(dir_.path()).mkpath("поздно"));
    Write(results, BuildRecord(Figures("Раньше", "Лев", "7б", 1, 1)) +
                       BuildRecord(Figures("Белов", "Лев", "7б", 1, 2)));
    Write(details, line("Раньше", 1, "id-0", "08:00") + line("Белов", 2, "id-1", "10:00"));
    journalapp::JournalWindow w;
    w.OpenFile(results);
    QTRY_VERIFY(w.model()->hasDetails());
    w.lessonFilter()->setCurrentIndex(3);  // the earlier lesson, below the latest
    QVERIFY(w.lessonFilter()->currentText().startsWith("21.12.2026, 08:00"));
    QCOMPARE(w.model()->rowCount(), 1);
    Write(details, Bytes(details) + line("Опоздавший", 4, "id-2", "08:10"));
    Write(results, Bytes(results) + BuildRecord(Figures("Опоздавший", "Лев", "7б", 1, 4)));
    w.Reload();
    QTRY_COMPARE(w.model()->rowCount(), 2);
    QVERIFY2(w.lessonFilter()->currentText().startsWith("21.12.2026, 08:00"),
             qPrintable(w.lessonFilter()->currentText()));
    QVERIFY(w.lessonFilter()->currentText().contains("(2)"));
    QCOMPARE(Column(w, journalapp::ColumnAt(journal::Column::Surname)),
             (QStringList{"Раньше", "Опоздавший"}));
  }

  void missingFileSaysWhereItLooked() {
    journalapp::JournalWindow w;
    const QString missing = dir_.filePath("пусто/rezultat/rez.txt");
    w.OpenFile(missing);
    QVERIFY(!w.showingTable());
    QVERIFY(w.message()->text().contains("не найден"));
    QVERIFY(w.message()->text().contains(QDir::toNativeSeparators(missing)));
  }

  void commandLineWritesEveryRecordAndTellsTheRest() {
    QProcess run;
    const QString out = dir_.filePath("all.csv");
    run.start(JOURNAL_EXE, {"--csv", out, Results()});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(run.readAllStandardError()).trimmed(),
             QString("Строка 11 не является записью результата: проверено"));
    const std::string csv = Bytes(out);
    QCOMPARE(std::count(csv.begin(), csv.end(), '\n'), 4l);  // the header and three records
    // A spreadsheet into a folder whose name has Cyrillic letters, as a teacher's Documents do.
    QVERIFY(QDir(dir_.path()).mkpath("Выгрузки"));
    const QString book = dir_.filePath("Выгрузки/класс 7б.xlsx");
    run.start(JOURNAL_EXE, {"--xlsx", book, Results()});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY(Bytes(book).starts_with("PK\x03\x04"));
    QCOMPARE(QDir(dir_.filePath("Выгрузки")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"класс 7б.xlsx"});
    run.start(JOURNAL_EXE, {"--csv", out, dir_.filePath("нет.txt")});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 1);
    QVERIFY(QString::fromUtf8(run.readAllStandardError()).contains("не найден"));
  }

  // Two computers' files: the class merged, a record both hold once, each row's file in a
  // column of its own only when there are several; one file, however named, as always.
  void severalFilesAreOneClass_data() {
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("several");
    QTest::newRow("a folder of two computers") << QStringList{"стик"} << 5 << true;
    QTest::newRow("two files") << QStringList{"стик/ПК 1/rezultat/rez.txt",
                                              "стик/ПК 2/rezultat/rez.txt"}
                               << 5 << true;
    QTest::newRow("one file twice")
        << QStringList{"стик/ПК 1/rezultat/rez.txt", "стик/ПК 1/../ПК 1/rezultat/rez.txt"} << 4
        << false;
    QTest::newRow("a folder of one computer") << QStringList{"стик/ПК 1"} << 4 << false;
  }
  void severalFilesAreOneClass() {
    QFETCH(QStringList, inputs);
    QFETCH(int, rows);
    QFETCH(bool, several);
    const auto removeStick =
        qScopeGuard([this] { QDir(dir_.filePath("стик")).removeRecursively(); });
    QVERIFY(QDir(dir_.path()).mkpath("стик/ПК 1/rezultat"));
    QVERIFY(QDir(dir_.path()).mkpath("стик/ПК 2/rezultat"));
    Write(dir_.filePath("стик/ПК 1/rezultat/rez.txt"), Bytes(Results()));
    const QString second = dir_.filePath("стик/ПК 2/rezultat/rez.txt");
    Write(second, BuildRecord(Figures("Яковлев", "Иван", "10а", 1, 3)) +
                      BuildRecord(Figures("Юрьев", "Олег", "7б", 1, 4)));
    for (QString& input : inputs) {
      input = dir_.filePath(input);
    }
    journalapp::JournalWindow w;
    w.OpenFiles(inputs);
    QCOMPARE(w.model()->rowCount(), rows);
    QCOMPARE(w.model()->fileColumn() >= 0, several);
    QCOMPARE(w.model()->columnCount(), journal::kColumnCount + (several ? 1 : 0));
    QCOMPARE(w.windowTitle().contains("2 файла"), several);
    QCOMPARE(w.newYearAction()->isVisible(), !several);  // it renames one file, not a class
    if (!several) {
      return;
    }
    const int file = w.model()->fileColumn();
    QCOMPARE(w.model()->headerData(file, Qt::Horizontal, Qt::DisplayRole).toString(), "Файл");
    QCOMPARE(Column(w, file).count(QDir::toNativeSeparators("ПК 2/rezultat/rez.txt")), 1);
    QCOMPARE(Column(w, journalapp::ColumnAt(journal::Column::Surname)).count("Яковлев"), 1);
    // The note keeps its line in its own file.
    QVERIFY(Column(w, journalapp::ColumnAt(journal::Column::Number)).contains("стр. 11"));
    // The exports of the rows name each row's file last, as the column does.
    const QString csv = dir_.filePath("класс.csv");
    QVERIFY(w.Export("--csv", csv));
    const QStringList lines = QString::fromStdString(Bytes(csv)).split("\r\n", Qt::SkipEmptyParts);
    QVERIFY2(lines.value(0).endsWith(";Оценка;Файл"), qPrintable(lines.value(0)));
    QStringList sheetRows;  // each record's surname and file, as the sheet should have them
    int line = 1;
    for (int r = 0; r < w.model()->rowCount(); ++r) {
      if (!w.model()->EntryAt(r).isRecord) {
        continue;
      }
      const QString name = w.model()->index(r, file).data().toString();
      QVERIFY2(lines.value(line).endsWith(";" + name),
               qPrintable(lines.value(line) + " / " + name));
      ++line;
      sheetRows
          << w.model()->index(r, journalapp::ColumnAt(journal::Column::Surname)).data().toString() +
                 " .* " + QRegularExpression::escape(name);
    }
    QCOMPARE(lines.size(), line);
    const QString pdf = dir_.filePath("класс.pdf");
    QVERIFY(w.Export("--pdf", pdf));
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
      QProcess text;
      text.start("pdftotext", {"-layout", pdf, "-"});
      QVERIFY(text.waitForFinished(30000));
      const QString sheet = QString::fromUtf8(text.readAllStandardOutput());
      QVERIFY2(sheet.contains(QRegularExpression("Оценка +Файл")), qPrintable(sheet));
      QVERIFY2(sheet.contains(QRegularExpression("Напечатано [0-9.]+ из 2 файлов")),
               qPrintable(sheet));
      for (const QString& row : sheetRows) {
        QVERIFY2(sheet.contains(QRegularExpression(row)), qPrintable(row + "\n" + sheet));
      }
    }
    // Followed while open: a record appended to the second file shows.
    Write(second, Bytes(second) + BuildRecord(Figures("Зуев", "Илья", "7б", 2, 5)));
    w.Reload();
    QTRY_COMPARE(w.model()->rowCount(), rows + 1);
    QVERIFY(Column(w, journalapp::ColumnAt(journal::Column::Surname)).contains("Зуев"));
    QCOMPARE(Column(w, file).count(QDir::toNativeSeparators("ПК 2/rezultat/rez.txt")), 2);
    // The second file replaced by a shorter one: its new rows, and the teacher told.
    Write(second, BuildRecord(Figures("Юрьев", "Олег", "7б", 1, 4)));
    w.Reload();
    QTRY_COMPARE(w.model()->rowCount(), rows);
    QVERIFY(!Column(w, journalapp::ColumnAt(journal::Column::Surname)).contains("Зуев"));
    QVERIFY2(w.notice()->text().contains(
                 "Файл " + QDir::toNativeSeparators("ПК 2/rezultat/rez.txt") + " заменён другим"),
             qPrintable(w.notice()->text()));
    // One file again: the table as ever, no "Файл" column.
    w.OpenFile(Results());
    QCOMPARE(w.model()->fileColumn(), -1);
    QCOMPARE(w.model()->columnCount(), journal::kColumnCount);
    QVERIFY(!w.windowTitle().contains("файла"));
  }

  // The "Файл" column is as wide as the names in it, with the attempts' columns or without,
  // and those columns keep their own widths beside it.
  void theFileColumnShowsItsNames_data() {
    QTest::addColumn<bool>("details");
    QTest::newRow("records alone") << false;
    QTest::newRow("with attempts") << true;
  }
  void theFileColumnShowsItsNames() {
    QFETCH(bool, details);
    const auto removeStick =
        qScopeGuard([this] { QDir(dir_.filePath("ширина")).removeRecursively(); });
    for (const QString pc : {"1", "2"}) {
      const QString folder = "ширина/Компьютер " + pc + "/rezultat";
      QVERIFY(QDir(dir_.path()).mkpath(folder));
      Write(dir_.filePath(folder + "/rez.txt"), Bytes(Results()));
      if (details) {
        WriteDetailsOf(dir_.filePath(folder + "/rez.jsonl"));
      }
    }
    journalapp::JournalWindow w;
    w.OpenFiles({dir_.filePath("ширина")});
    QTRY_COMPARE(w.model()->hasDetails(), details);
    const int file = w.model()->fileColumn();
    QVERIFY(file >= 0);
    const QString name = w.model()->index(0, file).data().toString();
    QVERIFY(name.contains("rez.txt"));
    const QFontMetrics metrics(w.table()->font());
    QVERIFY2(w.table()->columnWidth(file) > metrics.horizontalAdvance(name),
             qPrintable(QString::number(w.table()->columnWidth(file))));
    if (details) {
      const int computer = journalapp::ColumnAt(journalapp::DetailColumn::Computer);
      QVERIFY(w.table()->columnWidth(computer) > metrics.horizontalAdvance("Компьютер"));
      QVERIFY(w.table()->columnWidth(computer) < w.table()->columnWidth(file));
    }
  }

  // A file copied with its attempts: its rows show at once, and once the attempts are read
  // (apart, after the rows) each attempt is one row, its computer's columns filled.
  void aCopyWithItsAttemptsIsShownOnce() {
    const auto removeStick =
        qScopeGuard([this] { QDir(dir_.filePath("копия")).removeRecursively(); });
    for (const char* pc : {"копия/ПК 1/rezultat", "копия/ПК 2/rezultat"}) {
      QVERIFY(QDir(dir_.path()).mkpath(pc));
      Write(dir_.filePath(QString::fromUtf8(pc) + "/rez.txt"), Bytes(Results()));
      WriteDetailsOf(dir_.filePath(QString::fromUtf8(pc) + "/rez.jsonl"));
    }
    journalapp::JournalWindow w;
    w.OpenFiles({dir_.filePath("копия")});
    QCOMPARE(w.files().size(), 2);
    QTRY_COMPARE(w.model()->attempts().size(), std::size_t{3});
    QTRY_COMPARE(w.model()->rowCount(), 4);  // three records and the line that is no record
    QVERIFY(w.model()->hasDetails());
    QCOMPARE(Column(w, journalapp::ColumnAt(journal::Column::Surname)).count("Белова"), 1);
    QVERIFY(w.notice()->text().contains("каждая показана один раз"));
  }

  // Folders too deep to be looked through are told, beside the records shown once, and stay
  // told once the attempts are in and as the files grow.
  void aSearchCutShortStaysTold() {
    const auto removeStick =
        qScopeGuard([this] { QDir(dir_.filePath("глубоко")).removeRecursively(); });
    for (const char* pc : {"глубоко/ПК 1/rezultat", "глубоко/ПК 2/rezultat"}) {
      QVERIFY(QDir(dir_.path()).mkpath(pc));
      Write(dir_.filePath(QString::fromUtf8(pc) + "/rez.txt"), Bytes(Results()));
      WriteDetailsOf(dir_.filePath(QString::fromUtf8(pc) + "/rez.jsonl"));
    }
    QString deep = "глубоко";
    for (int d = 0; d <= journal::kMaxFindDepth; ++d) {
      deep += "/п";
    }
    QVERIFY(QDir(dir_.path()).mkpath(deep));
    Write(dir_.filePath(deep + "/rez.txt"), BuildRecord(Figures("Глубокий", "Лев", "7б", 1, 5)));
    journalapp::JournalWindow w;
    w.OpenFiles({dir_.filePath("глубоко")});
    QCOMPARE(w.files().size(), 2);
    QTRY_VERIFY(w.model()->hasDetails());
    QVERIFY2(w.notice()->text().contains("не до конца"), qPrintable(w.notice()->text()));
    QVERIFY(w.notice()->text().contains("каждая показана один раз"));
    const QString second = dir_.filePath("глубоко/ПК 2/rezultat/rez.txt");
    Write(second, Bytes(second) + BuildRecord(Figures("Зуев", "Илья", "7б", 2, 5)));
    w.Reload();
    QTRY_VERIFY(Column(w, journalapp::ColumnAt(journal::Column::Surname)).contains("Зуев"));
    QVERIFY2(w.notice()->text().contains("не до конца"), qPrintable(w.notice()->text()));
  }

  // Two computers' files followed as pupils finish: each new test is put in its sorted place
  // with its attempt, the rows there were staying with the teacher's selection; the same test
  // arriving in the other file too (a copy kept up) stays one row.
  void aMergedClassFollowsItsFilesRowByRow() {
    const auto removeStick =
        qScopeGuard([this] { QDir(dir_.filePath("класс")).removeRecursively(); });
    for (const char* pc : {"класс/ПК 1/rezultat", "класс/ПК 2/rezultat"}) {
      QVERIFY(QDir(dir_.path()).mkpath(pc));
    }
    const QString first = dir_.filePath("класс/ПК 1/rezultat/rez.txt");
    const QString second = dir_.filePath("класс/ПК 2/rezultat/rez.txt");
    Write(first, Bytes(Results()));
    WriteDetailsOf(dir_.filePath("класс/ПК 1/rezultat/rez.jsonl"));
    const auto line = [](const char* surname, int right, const std::string& id) {
      return record::BuildDetailsLine(
          Figures(surname, "Лев", "7б", 4, right), {}, {"PC-02", "pupil", "1.0"}, id,
          "2026-12-21T10:50:00.000+03:00", "2026-12-21T10:51:05.000+03:00");
    };
    Write(second, BuildRecord(Figures("Юрьев", "Лев", "7б", 4, 2)));
    Write(dir_.filePath("класс/ПК 2/rezultat/rez.jsonl"), line("Юрьев", 2, "id-yu"));
    journalapp::JournalWindow w;
    w.OpenFiles({dir_.filePath("класс")});
    QTRY_COMPARE(w.model()->attempts().size(), std::size_t{4});
    QCOMPARE(w.model()->rowCount(), 5);
    w.table()->sortByColumn(journalapp::ColumnAt(journal::Column::Surname), Qt::AscendingOrder);
    const int surname = journalapp::ColumnAt(journal::Column::Surname);
    const int rowOfYu = static_cast<int>(Column(w, surname).indexOf("Юрьев"));
    w.table()->selectRow(rowOfYu);
    QSignalSpy resets(w.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(w.model(), &QAbstractItemModel::rowsInserted);
    // The record first, its attempt a moment later, as the pupil's program writes them.
    Write(second, Bytes(second) + BuildRecord(Figures("Аксенов", "Лев", "7б", 4, 5)));
    w.Reload();
    Write(dir_.filePath("класс/ПК 2/rezultat/rez.jsonl"),
          Bytes(dir_.filePath("класс/ПК 2/rezultat/rez.jsonl")) + line("Аксенов", 5, "id-ak"));
    w.Reload();
    QCOMPARE(w.model()->rowCount(), 6);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserts.count(), 1);
    QCOMPARE(w.model()->index(0, surname).data().toString(), QString("Аксенов"));
    QCOMPARE(w.model()->index(0, w.model()->fileColumn()).data().toString(),
             QDir::toNativeSeparators("ПК 2/rezultat/rez.txt"));
    QCOMPARE(w.model()
                 ->index(0, journalapp::ColumnAt(journalapp::DetailColumn::Computer))
                 .data()
                 .toString(),
             QString("PC-02"));
    const QModelIndexList selected = w.table()->selectionModel()->selectedRows(surname);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected[0].data().toString(), QString("Юрьев"));
    // The same test copied on into the first computer's files: still one row, and said.
    Write(first, Bytes(first) + BuildRecord(Figures("Аксенов", "Лев", "7б", 4, 5)));
    Write(dir_.filePath("класс/ПК 1/rezultat/rez.jsonl"),
          Bytes(dir_.filePath("класс/ПК 1/rezultat/rez.jsonl")) + line("Аксенов", 5, "id-ak"));
    w.Reload();
    QCOMPARE(w.model()->rowCount(), 6);
    QCOMPARE(Column(w, surname).count("Аксенов"), 1);
    QCOMPARE(w.model()->attempts().size(), std::size_t{5});
    QVERIFY(w.notice()->text().contains("каждая показана один раз"));
    QCOMPARE(resets.count(), 0);
  }

  // The window itself takes several files or a folder, as a teacher drops them on its icon;
  // an option it does not know is still refused at once.
  void windowStartsWithSeveralInputs() {
    for (const QStringList& inputs :
         {QStringList{Results(), Results()}, QStringList{dir_.path()}}) {
      QProcess run;
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
#ifdef _WIN32
      environment.remove("QT_QPA_PLATFORM");  // the program's own, the one it is built with
#else
      environment.insert("QT_QPA_PLATFORM", "offscreen");  // a window nobody sees
#endif
      run.setProcessEnvironment(environment);
      run.start(JOURNAL_EXE, inputs);
      QVERIFY(run.waitForStarted(30000));
      QVERIFY2(!run.waitForFinished(1500), run.readAllStandardError().constData());
      run.kill();
      run.waitForFinished(30000);
    }
    QProcess refused;
    refused.start(JOURNAL_EXE, {Results(), "-x"});
    QVERIFY(refused.waitForFinished(30000));
    QCOMPARE(refused.exitCode(), 2);
  }

  // A USB stick with a folder per computer: every results file in it read as one class, a
  // record both computers hold (the file copied on) once; the files named alike.
  void commandLineReadsAFolderAndSeveralFiles() {
    QVERIFY(QDir(dir_.path()).mkpath("флешка/Компьютер 1/rezultat"));
    QVERIFY(QDir(dir_.path()).mkpath("флешка/Компьютер 2/rezultat"));
    const std::string first = Bytes(Results());
    Write(dir_.filePath("флешка/Компьютер 1/rezultat/rez.txt"), first);
    Write(dir_.filePath("флешка/Компьютер 2/rezultat/rez.txt"),
          first + BuildRecord(Figures("Юрьев", "Олег", "7б", 1, 4)));
    const QString out = dir_.filePath("класс.csv");
    for (const QStringList& inputs :
         {QStringList{dir_.filePath("флешка")},
          QStringList{dir_.filePath("флешка/Компьютер 1/rezultat/rez.txt"),
                      dir_.filePath("флешка/Компьютер 2/rezultat")}}) {
      QFile::remove(out);
      QProcess run;
      run.start(JOURNAL_EXE, QStringList{"--csv", out} + inputs);
      QVERIFY(run.waitForFinished(30000));
      QCOMPARE(run.exitCode(), 0);
      const QString error = QString::fromUtf8(run.readAllStandardError());
      QVERIFY2(error.contains("Строка 11 файла") && error.contains("Компьютер 1"),
               qPrintable(error));
      const std::string csv = Bytes(out);
      QCOMPARE(std::count(csv.begin(), csv.end(), '\n'), 5l);  // the header and four records
      QVERIFY(csv.find(text::EncodeCp1251("Юрьев")) != std::string::npos ||
              csv.find("Юрьев") != std::string::npos);
      // Each row's file last, named below the stick as the window names it.
      const QStringList lines = QString::fromStdString(csv).split("\r\n", Qt::SkipEmptyParts);
      QVERIFY2(lines.value(0).endsWith(";Оценка;Файл"), qPrintable(lines.value(0)));
      QStringList named;
      for (const QString& row : lines.mid(1)) {
        named << row.section(';', -1);
      }
      const QString one = QDir::toNativeSeparators("Компьютер 1/rezultat/rez.txt");
      const QString two = QDir::toNativeSeparators("Компьютер 2/rezultat/rez.txt");
      QCOMPARE(named, QStringList({one, one, one, two}));
      QVERIFY2(lines.value(4).contains(";Юрьев;"), qPrintable(lines.value(4)));
      journalapp::JournalWindow w;
      w.OpenFiles(inputs);
      QVERIFY(w.model()->fileColumn() >= 0);
      QStringList shown = Column(w, w.model()->fileColumn());
      shown.removeDuplicates();
      shown.sort();
      QCOMPARE(shown, QStringList({one, two}));
    }
    QProcess empty;
    QVERIFY(QDir(dir_.path()).mkpath("пустая"));
    empty.start(JOURNAL_EXE, {"--csv", out, dir_.filePath("пустая")});
    QVERIFY(empty.waitForFinished(30000));
    QCOMPARE(empty.exitCode(), 1);
    QVERIFY(QString::fromUtf8(empty.readAllStandardError()).contains("ни одного файла"));
  }

  // "Добавить папку…" in the "Файл" menu asks for a folder and adds every results file in it and
  // in its folders to the file open, as "Открыть папку…" opens them; a file added twice is
  // one.
  void addingAFolderAddsItsFiles() {
    const auto removeStick =
        qScopeGuard([this] { QDir(dir_.filePath("стик")).removeRecursively(); });
    QVERIFY(QDir(dir_.path()).mkpath("стик/ПК 2/rezultat"));
    QVERIFY(QDir(dir_.path()).mkpath("стик/ПК 3"));
    Write(dir_.filePath("стик/ПК 2/rezultat/rez.txt"),
          BuildRecord(Figures("Юрьев", "Олег", "7б", 1, 4)));
    Write(dir_.filePath("стик/ПК 3/rez.txt"), BuildRecord(Figures("Зуев", "Илья", "7б", 2, 5)));
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    QAction* add = nullptr;
    for (QAction* menu : w.menuBar()->actions()) {
      for (QAction* action : menu->menu()->actions()) {
        if (action->text() == "Добавить папку…") {
          add = action;
        }
      }
    }
    QVERIFY(add);
    const QString folder = dir_.filePath("стик");
    for (int time = 0; time < 2; ++time) {
      // The dialog that opens is answered with the stick.
      bool asked = false;
      QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        asked = dialog->fileMode() == QFileDialog::Directory;
        dialog->setDirectory(folder);
        static_cast<QDialog*>(dialog)->accept();  // as its button would
      });
      add->trigger();
      QVERIFY(asked);
      QCOMPARE(w.files().size(), 3);
      QCOMPARE(w.files().front(), QFileInfo(Results()).absoluteFilePath());
      QCOMPARE(w.model()->rowCount(), 6);  // three records and the note, and one of each PC
    }
    const QStringList files = Column(w, w.model()->fileColumn());
    QCOMPARE(files.count(QDir::toNativeSeparators("стик/ПК 2/rezultat/rez.txt")), 1);
    QCOMPARE(files.count(QDir::toNativeSeparators("стик/ПК 3/rez.txt")), 1);
    QCOMPARE(files.count(QDir::toNativeSeparators("rezultat/rez.txt")), 4);
  }

  // The window says what happened to the file and why no row shows, never a bare grid; a
  // record cut short is one row that says so.
  void saysWhatHappened() {
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    QVERIFY(w.notice()->isHidden());
    w.search()->setText("Щщщ");
    QVERIFY(w.notice()->isVisibleTo(&w));
    QVERIFY(w.notice()->text().contains("Нет записей, подходящих под фильтр"));
    w.search()->clear();
    QVERIFY(w.notice()->isHidden());

    Write(Results(), BuildRecord(Figures("Яковлев", "Иван", "10а", 1, 3)));
    w.Reload();
    QCOMPARE(w.model()->rowCount(), 1);
    QVERIFY2(w.notice()->text().contains("Файл результатов стал короче: было записей 3, стало 1"),
             qPrintable(w.notice()->text()));

    const std::string torn = BuildRecord(Figures("Белова", "Анна", "7б", 2, 5));
    Write(Results(), BuildRecord(Figures("Орлов", "Лев", "7а", 3, 2)) +
                         BuildRecord(Figures("Ким", "Ли", "7а", 3, 2)) + torn.substr(0, 60));
    w.Reload();
    QVERIFY(w.notice()->text().contains("заменён"));
    QCOMPARE(w.model()->rowCount(), 3);
    QVERIFY(w.model()->index(2, 1).data().toString().startsWith("запись не дописана: "));
    QVERIFY(w.model()->index(2, 1).data(Qt::ToolTipRole).toString().contains(" / правильных"));

    Write(Results(), Binary());
    w.Reload();
    QVERIFY(w.notice()->text().contains("нет ни одной записи результата"));
  }

  // Exports are offered among the teacher's documents, never in the pupils' results folder,
  // named by the class shown and the day.
  void exportsAreOfferedInTheTeachersDocuments() {
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    const QString day = QDate::currentDate().toString("yyyy-MM-dd");
    QString offered = w.ExportPath("csv");
    QVERIFY2(!offered.startsWith(QFileInfo(Results()).absolutePath()), qPrintable(offered));
    QCOMPARE(QFileInfo(offered).fileName(), "Результаты все классы " + day + ".csv");
    w.classFilter()->setCurrentIndex(w.classFilter()->findData("7б"));
    offered = w.ExportPath("pdf");
    QCOMPARE(QFileInfo(offered).fileName(), "Результаты 7б " + day + ".pdf");
    QCOMPARE(journalapp::JournalWindow::RecentFiles().value(0),
             QFileInfo(Results()).absoluteFilePath());
  }

  // Every column shows without scrolling on a school's 1024 x 768 screen, the summary beside
  // the table, or under it when narrower; the window never opens larger than the screen.
  void fitsTheSchoolsScreen_data() {
    QTest::addColumn<bool>("details");
    QTest::newRow("records only") << false;
    QTest::newRow("with the attempts file") << true;
  }
  void fitsTheSchoolsScreen() {
    QFETCH(bool, details);
    if (details) {
      WriteDetailsOf(dir_.filePath("rezultat/rez.jsonl"));
    }
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The screen of 1024 x 768 pixels at the scale this run is for.
    const double scale = qEnvironmentVariable("MATHTEST_SCREEN_SCALE", "1").toDouble();
    QCOMPARE(w.devicePixelRatio(), scale);
    const QSizeF pixels = QSizeF(w.screen()->geometry().size()) * scale;
    QVERIFY(std::abs(pixels.width() - 1024) <= 2 && std::abs(pixels.height() - 768) <= 2);
    QVERIFY(w.screen()->availableGeometry().contains(w.frameGeometry()));
    QWidget* summary = nullptr;
    for (QWidget* child : w.findChildren<QWidget*>()) {
      if (child->accessibleName() == QStringLiteral("Сводка")) {
        summary = child;
      }
    }
    QVERIFY(summary);
    for (const QSize size : {QSize(1000, 700), QSize(760, 560)}) {
      if (details && size.width() < 1000) {
        break;  // twelve columns need the school screen's width; narrower, the table scrolls
      }
      if (size.width() > w.screen()->availableGeometry().width()) {
        continue;  // at 150 % the screen is narrower than the table's columns: they scroll
      }
      w.resize(size);
      QTRY_COMPARE(w.size(), size);
      QApplication::processEvents();
      QCOMPARE(w.table()->horizontalScrollBar()->maximum(), 0);
      const QRect table(w.table()->mapTo(&w, QPoint()), w.table()->size());
      const QRect side(summary->mapTo(&w, QPoint()), summary->size());
      if (size.width() >= 1000 && !details) {
        QVERIFY(side.left() >= table.right());
      } else if (size.width() >= 1000) {
        // The details' three columns may leave no room beside: then the summary is below.
        QVERIFY(side.left() >= table.right() || side.top() >= table.bottom());
      } else {
        QVERIFY(side.top() >= table.bottom());
      }
    }
    const int row = w.table()->rowHeight(0);
    QVERIFY(row <= w.table()->fontMetrics().height() + 8);
  }

  // Every part of the summary can be scrolled into view whole, at the size the window opens
  // at: the totals (a dash for the mean of no record), the chart with its counts and axis,
  // every class and every variant, with a notice above the table taking room; a bar of one
  // stays visible beside a tall one.
  void summaryShowsEveryPart_data() {
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<bool>("ownFile");  // a drop box's own file, told in the notice
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("two classes") << QByteArray::fromStdString(
                                        BuildRecord(Figures("Яковлев", "Иван", "10а", 1, 3)) +
                                        BuildRecord(Figures("Белова", "Анна", "7б", 2, 5)))
                                 << false
                                 << QStringList{"Всего: 2 попытки, 2 ученика",
                                                "Средняя оценка: 4,00",
                                                "По классам",
                                                "7б",
                                                "10а",
                                                "По вариантам",
                                                "1",
                                                "2"};
    // Seven pupils in each of twelve classes, one more with a single right answer.
    std::string many;
    QStringList parts{"Средняя оценка: 3,97", "По классам"};
    const char* classes[] = {"5а", "5б", "6а", "6б", "7а",  "7б",
                             "8а", "8б", "9а", "9б", "10а", "11а"};
    for (const char* klass : classes) {
      parts << QString::fromUtf8(klass);
      for (int pupil = 0; pupil < 7; ++pupil) {
        many += BuildRecord(Figures("Ученик" + std::string(1, static_cast<char>('a' + pupil)),
                                    "Имя", klass, pupil % 4 + 1, 4));
      }
    }
    many += BuildRecord(Figures("Последний", "Имя", "11а", 1, 1));
    parts << "По вариантам"
          << "1"
          << "2"
          << "3"
          << "4";
    QTest::newRow("twelve classes and a notice")
        << QByteArray::fromStdString(many) << true << parts;
    QTest::newRow("no record") << QByteArray() << false
                               << QStringList{"Всего: 0 попыток, 0 учеников", "Средняя оценка: —",
                                              "По классам", "По вариантам"};
  }
  void summaryShowsEveryPart() {
    QFETCH(QByteArray, records);
    QFETCH(bool, ownFile);
    QFETCH(QStringList, parts);
    const QString own = dir_.filePath("rezultat/rez-" + QString(32, 'c') + ".txt");
    const auto removeOwn = qScopeGuard([&] { QFile::remove(own); });
    Write(Results(), records.toStdString());
    if (ownFile) {
      Write(own, BuildRecord(Figures("Отдельнов", "Иван", "4а", 1, 4)));
      parts.insert(parts.indexOf("По классам") + 1, "4а");
    }
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.notice()->isVisible(), ownFile || records.isEmpty());
    auto* summary = w.findChild<journalapp::SummaryView*>();
    QVERIFY(summary);
    QTRY_VERIFY2(summary->accessibleDescription().contains(parts[0]),
                 qPrintable(summary->accessibleDescription()));
    QApplication::processEvents();
    QWidget* sums = summary->sums();
    const QFontMetrics metrics(sums->font());
    const auto& pieces = summary->pieces();
    // Each part in its order, after the one before.
    std::size_t next = 0;
    for (const QString& part : parts) {
      while (next < pieces.size() && pieces[next].text != part) {
        ++next;
      }
      QVERIFY2(next < pieces.size(), qPrintable(part));
      const QRect rect = pieces[next].rect;
      QVERIFY2(sums->rect().contains(rect), qPrintable(part));
      QVERIFY2(rect.width() >= metrics.horizontalAdvance(part) && rect.height() >= metrics.height(),
               qPrintable(part));
      summary->ensureVisible(rect.center().x(), rect.center().y(), 0, rect.height() / 2 + 1);
      QVERIFY2(summary->viewport()->rect().contains(rect.translated(sums->pos())),
               qPrintable(part));
    }
    // No text is cut off at the sums' edges: the counts and the axis under the bars too.
    for (const auto& piece : pieces) {
      QVERIFY2(sums->rect().contains(piece.rect), qPrintable(piece.text));
    }
    // The bars, left to right under their counts, drawn in pixels: none for no answer, a bar
    // of one at least two pixels tall.
    const QImage image = sums->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    int bar = 0;
    for (std::size_t k = 1; k < pieces.size(); ++k) {
      if (!pieces[k].text.isEmpty()) {
        continue;
      }
      const int x = static_cast<int>(pieces[k].rect.center().x() * ratio);
      int blue = 0;
      for (int y = 0; y < image.height(); ++y) {
        blue += image.pixelColor(x, y) == QColor(0, 0, 192) ? 1 : 0;
      }
      const QString count = pieces[k - 1].text;
      QVERIFY2(count == "0" ? blue == 0 : blue >= 2,
               qPrintable(QString("%1 right: %2, %3 px").arg(bar).arg(count).arg(blue)));
      ++bar;
    }
    QCOMPARE(bar, 6);
  }

  // The toolbar keeps the main actions in sight at the size the window opens at, none of them
  // pushed off its end; every action, with the drop box's and the attempts' shown, is in the
  // "Файл" menu.
  void toolbarShowsTheMainActions() {
    const QString own = dir_.filePath("rezultat/rez-" + QString(32, 'd') + ".txt");
    const auto remove = qScopeGuard([&] {
      QFile::remove(own);
      QFile::remove(dir_.filePath("rezultat/rez.jsonl"));
    });
    WriteDetailsOf(dir_.filePath("rezultat/rez.jsonl"));
    Write(own, BuildRecord(Figures("Отдельнов", "Иван", "7б", 1, 4)));
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.gatherAction()->isVisible());
    auto* tools = w.findChild<QToolBar*>();
    QVERIFY(tools);
    QApplication::processEvents();
    const QRect window = w.rect();
    QStringList shown;
    for (QAction* action : tools->actions()) {
      if (!action->isVisible() || action->isSeparator()) {
        continue;
      }
      QWidget* button = tools->widgetForAction(action);
      QVERIFY2(button && button->isVisible(), qPrintable(action->text()));
      const QRect at(button->mapTo(&w, QPoint()), button->size());
      QVERIFY2(window.contains(at) && tools->rect().contains(button->geometry()),
               qPrintable(action->text()));
      QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(action->text()));
      shown << action->text();
    }
    for (const char* main :
         {"Открыть…", "Кто не прошёл…", "Собрать в rez.txt", "Печать…", "Сохранить Excel…"}) {
      QVERIFY2(shown.contains(QString::fromUtf8(main)), qPrintable(shown.join(" | ")));
    }
    QStringList menu;
    for (QAction* top : w.menuBar()->actions()) {
      QVERIFY(top->menu());
      for (QAction* action : top->menu()->actions()) {
        if (action->isVisible() && !action->isSeparator()) {
          menu << action->text();
        }
      }
    }
    QStringList every{"Открыть…",          "Открыть папку…", "Добавить…",
                      "Добавить папку…",   "Недавние",       "Кто не прошёл…",
                      "Собрать в rez.txt", "Печать…",        "Опубликовать для класса…"};
    for (const journalapp::ExportFormat& format : journalapp::ExportFormats()) {
      every << QString::fromUtf8(format.action);
    }
    for (const QString& action : every + shown) {
      QVERIFY2(menu.contains(action), qPrintable(action + ": " + menu.join(" | ")));
    }
  }

  // A sorted column's title stays whole beside the sort arrow, as the style lays the header
  // out; at 100 % the table still needs no scrolling, the summary still beside it.
  void sortedHeadersKeepTheirTitles_data() {
    QTest::addColumn<bool>("details");
    QTest::newRow("records only") << false;
    QTest::newRow("with the attempts file") << true;
  }
  void sortedHeadersKeepTheirTitles() {
    QFETCH(bool, details);
    const auto remove = qScopeGuard([&] { QFile::remove(dir_.filePath("rezultat/rez.jsonl")); });
    if (details) {
      WriteDetailsOf(dir_.filePath("rezultat/rez.jsonl"));
    }
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QHeaderView* header = w.table()->horizontalHeader();
    const QFontMetrics metrics(header->font());
    const bool wide = w.width() >= 1000;
    const int before = header->length();
    std::vector<int> sizes;
    for (int c = 0; c < header->count(); ++c) {
      sizes.push_back(header->sectionSize(c));
    }
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
      for (int c = 0; c < header->count(); ++c) {
        w.table()->sortByColumn(c, order);
        QApplication::processEvents();
        QStyleOptionHeader option;
        option.initFrom(header);
        option.state |= QStyle::State_Horizontal;
        option.orientation = Qt::Horizontal;
        option.rect = QRect(0, 0, header->sectionSize(c), header->height());
        option.sortIndicator =
            order == Qt::AscendingOrder ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
        const QString title = w.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        option.text = title;
        const QRect label =
            header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        QVERIFY2(metrics.horizontalAdvance(title) <= label.width(),
                 qPrintable(QString("%1: %2 of %3")
                                .arg(title)
                                .arg(label.width())
                                .arg(metrics.horizontalAdvance(title))));
        // Only the column sorted by is wider.
        for (int other = 0; other < header->count(); ++other) {
          QVERIFY(other == c || header->sectionSize(other) == sizes[other]);
        }
        if (wide && !details) {
          QCOMPARE(w.table()->horizontalScrollBar()->maximum(), 0);
          auto* summary = w.findChild<journalapp::SummaryView*>();
          QVERIFY(summary->mapTo(&w, QPoint()).x() >=
                  w.table()->mapTo(&w, QPoint()).x() + w.table()->width());
        }
      }
    }
    w.table()->sortByColumn(-1, Qt::AscendingOrder);
    QCOMPARE(header->length(), before);
  }

  // The lesson box is as wide as its longest lesson: every title shows whole.
  void lessonBoxShowsItsWholeText() {
    const auto remove = qScopeGuard([&] { QFile::remove(dir_.filePath("rezultat/rez.jsonl")); });
    WriteDetailsOf(dir_.filePath("rezultat/rez.jsonl"));
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QComboBox* lessons = w.lessonFilter();
    QVERIFY(lessons->isVisible());
    QVERIFY(lessons->count() > 2);
    for (int i = 0; i < lessons->count(); ++i) {
      lessons->setCurrentIndex(i);
      QStyleOptionComboBox option;
      option.initFrom(lessons);
      option.editable = false;
      option.frame = true;
      option.currentText = lessons->itemText(i);
      const QRect field = lessons->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, lessons);
      QVERIFY2(lessons->fontMetrics().horizontalAdvance(lessons->itemText(i)) <= field.width() - 2,
               qPrintable(lessons->itemText(i)));
      QVERIFY(w.rect().contains(QRect(lessons->mapTo(&w, QPoint()), lessons->size())));
    }
  }

  // A line that is no record spans its row from the surname on, wherever sorting, filtering
  // and arriving records put it; records keep their cells.
  void notesSpanTheirRow() {
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int surname = journalapp::ColumnAt(journal::Column::Surname);
    const auto check = [&](int notes) {
      int seen = 0;
      for (int r = 0; r < w.model()->rowCount(); ++r) {
        const bool note = w.model()->index(r, surname).data().toString().startsWith("не запись");
        seen += note ? 1 : 0;
        const int across = note ? w.model()->columnCount() - surname : 1;
        if (w.table()->columnSpan(r, surname) != across) {
          return false;
        }
        if (note) {
          const QRect cell = w.table()->visualRect(w.model()->index(r, surname));
          int width = 0;
          for (int c = surname; c < w.model()->columnCount(); ++c) {
            width += w.table()->columnWidth(c);
          }
          if (cell.width() < width - 1) {
            return false;
          }
        }
      }
      return seen == notes;
    };
    QTRY_VERIFY(check(1));
    w.table()->sortByColumn(journal::kColumnCount - 1, Qt::DescendingOrder);
    QTRY_VERIFY(check(1));
    w.classFilter()->setCurrentIndex(w.classFilter()->findData(QString("10а")));
    QTRY_VERIFY(check(static_cast<int>(w.model()->NotesShown())));
    w.classFilter()->setCurrentIndex(0);
    QTRY_VERIFY(check(1));
    Write(Results(), Bytes(Results()) + BuildRecord(Figures("Новиков", "Олег", "7б", 2, 4)) +
                         text::EncodeCp1251("ещё заметка") + "\r\n");
    w.Reload();
    QTRY_COMPARE(w.model()->rowCount(), 6);
    QTRY_VERIFY(check(2));
  }

  // Qt's own menus and dialogs speak Russian: the search box's context menu, a file dialog's
  // buttons.
  void qtsOwnTextsAreRussian() {
    ui::StartFinished();
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
      if (!action->isSeparator()) {
        texts << action->text().section(QLatin1Char('\t'), 0, 0);  // without the shortcut
      }
    }
    QVERIFY(!texts.isEmpty());
    for (const QString& text : texts) {
      QVERIFY2(!text.contains(QRegularExpression("[A-Za-z]{3,}")), qPrintable(text));
    }
    QCOMPARE(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(),
             QString("Отмена"));
  }

  // Beside each record: when, for how long and on which computer; the tasks analysed for the
  // rows shown; an attempt that arrives later joins its record.
  void showsWhenWhereAndHowLongAndTheTasks() {
    WriteDetailsOf(dir_.filePath("rezultat/rez.jsonl"));
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    QCOMPARE(w.model()->columnCount(), journal::kColumnCount + 3);
    QCOMPARE(w.model()->headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(),
             QString("Дата и время"));
    QCOMPARE(w.model()->index(0, 1).data().toString(), QString("Яковлев"));
    QCOMPARE(w.model()->index(0, 9).data().toString(), QString("21.12.2026 10:01"));
    QCOMPARE(w.model()->index(0, 10).data().toString(), QString("1:30"));
    QCOMPARE(w.model()->index(0, 11).data().toString(), QString("PC-01"));
    QCOMPARE(w.model()->index(1, 10).data().toString(), QString("4:38"));
    // Variants 1, 2 and 3, five tasks each; the hardest one stands out.
    QCOMPARE(w.tasks()->rowCount(), 15);
    QCOMPARE(w.tasks()->item(0, journalapp::TaskColumnAt(journal::TaskColumn::Answered))->text(),
             QString("1"));
    int marked = 0;
    for (int r = 0; r < w.tasks()->rowCount(); ++r) {
      marked += w.tasks()->item(r, 0)->background().style() != Qt::NoBrush ? 1 : 0;
      int right = 0;
      for (int o = 0; o < 4; ++o) {
        right += w.tasks()
                         ->item(r, journalapp::TaskColumnAt(journal::TaskColumn::Option1) + o)
                         ->font()
                         .bold()
                     ? 1
                     : 0;
      }
      QCOMPARE(right, 1);  // the right option marked
    }
    QCOMPARE(marked, 1);
    // One class: only its pupils' tasks.
    w.classFilter()->setCurrentIndex(w.classFilter()->findData(QString("7б")));
    QCOMPARE(w.tasks()->rowCount(), 10);

    // A pupil finishes while the journal is open: the attempt first, then the record.
    session::Sitting d;
    for (int task = 1; task <= 5; ++task) {
      d.answers.push_back({task, session::AnswerKey(task, 4), true, 3.0});
    }
    Write(dir_.filePath("rezultat/rez.jsonl"),
          Bytes(dir_.filePath("rezultat/rez.jsonl")) +
              record::BuildDetailsLine(
                  Figures("Аксенов", "Лев", "7б", 4, 5), d, {"PC-03", "pupil", "1.0"}, "id-new",
                  "2026-12-21T10:50:00.000+03:00", "2026-12-21T10:51:05.000+03:00"));
    Write(Results(), Bytes(Results()) + BuildRecord(Figures("Аксенов", "Лев", "7б", 4, 5)));
    w.Reload();

    QCOMPARE(w.model()->rowCount(), 3);  // the two of 7б and the new one
    bool found = false;
    for (int r = 0; r < w.model()->rowCount(); ++r) {
      if (w.model()->index(r, 1).data().toString() == QString("Аксенов")) {
        found = true;
        QCOMPARE(w.model()->index(r, 11).data().toString(), QString("PC-03"));
        QCOMPARE(w.model()->index(r, 10).data().toString(), QString("1:05"));
      }
    }
    QVERIFY(found);
    QCOMPARE(w.tasks()->rowCount(), 15);

    // Lessons: 10:00-10:05 and, after a break, 10:50. The latest lesson alone.
    w.classFilter()->setCurrentIndex(0);
    QVERIFY(w.lessonFilter()->count() >= 4);
    QCOMPARE(w.lessonFilter()->itemText(2), QString("21.12.2026, 10:50 (1)"));
    QCOMPARE(w.lessonFilter()->itemText(3), QString("21.12.2026, 10:00–10:05 (3)"));
    w.lessonFilter()->setCurrentIndex(2);
    QCOMPARE(w.model()->rowCount(), 1);
    QCOMPARE(w.model()->index(0, 1).data().toString(), QString("Аксенов"));
    w.lessonFilter()->setCurrentIndex(3);
    QCOMPARE(w.model()->rowCount(), 3);
    QCOMPARE(w.tasks()->rowCount(), 15);
    // A longer break allowed between lessons: one lesson of all four.
    w.lessonGap()->setValue(60);
    QCOMPARE(w.lessonFilter()->itemText(2), QString("21.12.2026, 10:00–10:50 (4)"));
    QCOMPARE(w.model()->rowCount(), 4);
    w.lessonGap()->setValue(30);
    w.lessonFilter()->setCurrentIndex(3);  // the first lesson again
    QCOMPARE(w.model()->rowCount(), 3);
    QVERIFY(w.unpairedAttempts()->text().isEmpty());
    // The lesson's tasks saved as CSV, as the command line writes them.
    QVERIFY(w.Export("--tasks", dir_.filePath("урок.csv")));
    QCOMPARE(QString::fromStdString(Bytes(dir_.filePath("урок.csv"))).count("\r\n"), 16);

    // An attempt whose record never reached the file is named as such.
    Write(dir_.filePath("rezultat/rez.jsonl"),
          Bytes(dir_.filePath("rezultat/rez.jsonl")) +
              record::BuildDetailsLine(
                  Figures("Потерянный", "Ян", "7б", 4, 5), d, {"PC-04", "pupil", "1.0"}, "id-lost",
                  "2026-12-21T10:52:00.000+03:00", "2026-12-21T10:53:00.000+03:00"));
    w.Reload();
    QVERIFY2(w.unpairedAttempts()->text().contains("Потерянный Ян, 7б, 21.12.2026 10:52, PC-04: "
                                                   "5 из 5 — нет записи в rez.txt"),
             qPrintable(w.unpairedAttempts()->text()));
  }

  // The sheet and the exports from the window say when the rows shown were taken, and the
  // sheet marks a pupil's later attempt as the table does; so do the command line's.
  void exportsSayWhenAndMarkLaterAttempts() {
    WriteDetailsOf(dir_.filePath("rezultat/rez.jsonl"));
    // Белова again, on a computer that wrote no attempts file.
    Write(Results(), Bytes(Results()) + BuildRecord(Figures("Белова", "Анна", "7б", 2, 4)));
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    const auto text = [](const QString& pdf) {
      QProcess run;
      run.start("pdftotext", {"-layout", pdf, "-"});
      run.waitForFinished(30000);
      return QString::fromUtf8(run.readAllStandardOutput());
    };
    const bool pdftotext = !QStandardPaths::findExecutable("pdftotext").isEmpty();
    const QString all = dir_.filePath("все.pdf");
    QVERIFY(w.Export("--pdf", all));
    if (pdftotext) {
      const QString sheet = text(all);
      QVERIFY2(sheet.contains("Дата теста: 21.12.2026"), qPrintable(sheet));
      QVERIFY2(sheet.contains(QRegularExpression("Белова · 2-я попытка +Анна")), qPrintable(sheet));
      QVERIFY2(sheet.contains("Итого: 4 попытки, 3 ученика"), qPrintable(sheet));
    }

    w.lessonFilter()->setCurrentIndex(2);  // the one lesson, 10:00-10:05
    QCOMPARE(w.model()->rowCount(), 3);
    const QString lesson = dir_.filePath("урок.pdf");
    QVERIFY(w.Export("--pdf", lesson));
    if (pdftotext) {
      const QString sheet = text(lesson);
      QVERIFY2(sheet.contains("Урок: 21.12.2026, 10:00–10:05"), qPrintable(sheet));
      QVERIFY(!sheet.contains("2-я попытка"));
    }
    const QString csv = dir_.filePath("урок.csv");
    QVERIFY(w.Export("--csv", csv));
    QStringList lines = QString::fromStdString(Bytes(csv)).split("\r\n");
    QVERIFY2(lines.value(0).endsWith(";Оценка;Дата;Начало;Длительность;Компьютер"),
             qPrintable(lines.value(0)));
    QVERIFY2(lines.contains("1;Яковлев;Иван;10а;1;3;2;5;3;21.12.2026;10:01;0:01:30;PC-01"),
             qPrintable(lines.join('\n')));

    // The command line pairs the attempts of the whole file; the record without one has none.
    QProcess run;
    run.start(JOURNAL_EXE, {"--csv", csv, Results()});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    lines = QString::fromStdString(Bytes(csv)).split("\r\n");
    QVERIFY(lines.value(0).endsWith(";Длительность;Компьютер"));
    QCOMPARE(lines.value(3),
             QString("3;Ёжиков;\"Пётр; мл.\";7б;3;1;4;5;1;21.12.2026;10:05;0:04:00;PC-01"));
    QCOMPARE(lines.value(4), QString("4;Белова;Анна;7б;2;4;1;5;4;;;;"));
    if (pdftotext) {
      run.start(JOURNAL_EXE, {"--pdf", all, Results()});
      QVERIFY(run.waitForFinished(30000));
      QCOMPARE(run.exitCode(), 0);
      const QString sheet = text(all);
      QVERIFY2(sheet.contains("Дата теста: 21.12.2026"), qPrintable(sheet));
      QVERIFY2(sheet.contains(QRegularExpression("Белова · 2-я попытка +Анна")), qPrintable(sheet));
    }
  }

  // Attempts whose records never reached rez.txt are counted in one line on the tasks' tab;
  // their list opens under it on demand, in a few lines' room, and the table keeps its height.
  void attemptsWithoutRecordsAreOneLine_data() {
    QTest::addColumn<int>("lost");
    QTest::addColumn<QString>("said");
    QTest::newRow("1") << 1 << "1 попытка без записи в rez.txt";
    QTest::newRow("3") << 3 << "3 попытки без записи в rez.txt";
    QTest::newRow("11") << 11 << "11 попыток без записи в rez.txt";
    QTest::newRow("22") << 22 << "22 попытки без записи в rez.txt";
  }
  void attemptsWithoutRecordsAreOneLine() {
    QFETCH(int, lost);
    QFETCH(QString, said);
    const QString details = dir_.filePath("rezultat/rez.jsonl");
    const auto removeDetails = qScopeGuard([details] { QFile::remove(details); });
    // The height of the tasks' table on the tab shown, with `n` attempts that have no record.
    const auto tableHeight = [&](int n, bool listShown, QString* line = nullptr) {
      WriteDetailsOf(details);
      std::string more;
      for (int i = 0; i < n; ++i) {
        more += record::BuildDetailsLine(
            Figures("Потерянный" + std::to_string(i), "Ян", "7б", 4, 5), {},
            {"PC-04", "pupil", "1.0"}, "lost-" + std::to_string(i), "2026-12-21T10:52:00.000+03:00",
            "2026-12-21T10:53:00.000+03:00");
      }
      Write(details, Bytes(details) + more);
      journalapp::JournalWindow w;
      w.resize(1000, 700);
      w.OpenFile(Results());
      w.views()->setCurrentIndex(1);
      w.show();
      if (listShown) {
        emit w.unpairedLine()->linkActivated("#");
      }
      QApplication::processEvents();  // the layouts settle
      if (line != nullptr) {
        *line = w.unpairedLine()->text();
        if (!w.unpairedLine()->isVisible() || w.unpairedAttempts()->isVisible() != listShown ||
            w.unpairedAttempts()->text().count("нет записи в rez.txt") != n) {
          *line += " (shown wrong)";
        }
      }
      return w.tasks()->height();
    };
    QString line;
    const int one = tableHeight(1, false);
    QCOMPARE(tableHeight(lost, false, &line), one);
    QVERIFY2(line.contains(said) && line.contains(">показать<") && !line.contains("shown wrong"),
             qPrintable(line));
    const int open = tableHeight(lost, true, &line);
    QVERIFY2(line.contains(said) && line.contains(">скрыть<") && !line.contains("shown wrong"),
             qPrintable(line));
    const int lineHeight = QFontMetrics(QApplication::font()).lineSpacing();
    QVERIFY2(open >= one - 8 * lineHeight, qPrintable(QString("%1 of %2").arg(open).arg(one)));
  }

  // The summary beside the table counts attempts and pupils apart: with every attempt shown,
  // "N попыток, M учеников" in all and by class; with one a pupil, the pupils; the bars count
  // what is shown and say so.
  void sumsCountEachPupilOnce_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("said");
    // Иванов of 7а 2, 5 and 3 right, Ким of 7б 0 and 1, Петров of 7а 4.
    QTest::newRow("все") << 0
                         << QStringList{"Всего: 6 попыток, 3 ученика.",
                                        "Попыток по числу правильных ответов: 0 — 1; 1 — 1; 2 — "
                                        "1; 3 — 1; 4 — 1; 5 — 1.",
                                        "7а: 4 попытки, 2 ученика, средняя 3,50",
                                        "7б: 2 попытки, 1 ученик, средняя 0,50",
                                        "вариант 1: 3 попытки, 2 ученика, средняя 3,00"};
    QTest::newRow("первая") << 1
                            << QStringList{"Всего: 3 ученика.",
                                           "Учеников по числу правильных ответов в первой "
                                           "попытке: 0 — 1; 1 — 0; 2 — 1; 3 — 0; 4 — 1; 5 — 0.",
                                           "7а: 2 ученика, средняя 3,00",
                                           "7б: 1 ученик, средняя 0,00"};
    QTest::newRow("последняя") << 2
                               << QStringList{"Всего: 3 ученика.",
                                              "Учеников по числу правильных ответов в последней "
                                              "попытке: 0 — 0; 1 — 1; 2 — 0; 3 — 1; 4 — 1; 5 — 0.",
                                              "7а: 2 ученика, средняя 3,50",
                                              "7б: 1 ученик, средняя 1,00"};
    QTest::newRow("лучшая") << 3
                            << QStringList{"Всего: 3 ученика.",
                                           "Учеников по числу правильных ответов в лучшей "
                                           "попытке: 0 — 0; 1 — 1; 2 — 0; 3 — 0; 4 — 1; 5 — 1.",
                                           "7а: 2 ученика, средняя 4,50",
                                           "7б: 1 ученик, средняя 1,00"};
  }
  void sumsCountEachPupilOnce() {
    QFETCH(int, choice);
    QFETCH(QStringList, said);
    Write(Results(), BuildRecord(Figures("Иванов", "Иван", "7а", 1, 2)) +
                         BuildRecord(Figures("Ким", "Ли", "7б", 2, 0)) +
                         BuildRecord(Figures("Иванов", "Иван", "7а", 2, 5)) +
                         BuildRecord(Figures("Петров", "Пётр", "7а", 1, 4)) +
                         BuildRecord(Figures("Ким", "Ли", "7б", 2, 1)) +
                         BuildRecord(Figures("Иванов", "Иван", "7а", 1, 3)));
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    QCOMPARE(w.attemptsFilter()->itemText(choice), QString::fromUtf8(QTest::currentDataTag()));
    w.attemptsFilter()->setCurrentIndex(choice);
    QWidget* summary = nullptr;
    for (QWidget* child : w.findChildren<QWidget*>()) {
      if (child->accessibleName() == QStringLiteral("Сводка")) {
        summary = child;
      }
    }
    QVERIFY(summary);
    // A fresh file's pupils are told apart on a thread of their own, at once or a moment later.
    QTRY_VERIFY2(summary->accessibleDescription().contains(said[0]),
                 qPrintable(summary->accessibleDescription()));
    for (const QString& text : said) {
      QVERIFY2(summary->accessibleDescription().contains(text),
               qPrintable(text + "\n" + summary->accessibleDescription()));
    }
  }

  // "Кто не прошёл" looks in the class and the lesson chosen; a list line with a patronymic or
  // a number is the pupil's name, and a pupil with a record in another class is told so.
  void notYetTakenFollowsTheClassAndTheLesson_data() {
    QTest::addColumn<QString>("klass");
    QTest::addColumn<int>("lesson");  // the lesson filter's item
    QTest::addColumn<QString>("told");
    QTest::newRow("7б") << "7б" << 0
                        << "Ещё не прошли тест (в классе 7б): 2.\n\n"
                           "Яковлев Иван — есть запись в 10а\nНосов Олег\n";
    QTest::newRow("7б, the first lesson")
        << "7б" << 3
        << "Ещё не прошли тест (в классе 7б, на уроке 21.12.2026, 10:00–10:05): 3.\n\n"
           "Аксенов Лев\nЯковлев Иван — есть запись в 10а\nНосов Олег\n";
    QTest::newRow("7б, the latest lesson")
        << "7б" << 2
        << "Ещё не прошли тест (в классе 7б, на уроке 21.12.2026, 10:50): 4.\n\n"
           "Белова Анна Викторовна\nЁжиков Пётр\nЯковлев Иван\nНосов Олег\n";
    QTest::newRow("every class") << "" << 0
                                 << "Ещё не прошли тест (во всех классах): 1.\n\nНосов Олег\n";
  }
  void notYetTakenFollowsTheClassAndTheLesson() {
    QFETCH(QString, klass);
    QFETCH(int, lesson);
    QFETCH(QString, told);
    const QString details = dir_.filePath("rezultat/rez.jsonl");
    const auto removeDetails = qScopeGuard([details] { QFile::remove(details); });
    WriteDetailsOf(details);
    Write(details,
          Bytes(details) + record::BuildDetailsLine(Figures("Аксенов", "Лев", "7б", 4, 5), {},
                                                    {"PC-03", "pupil", "1.0"}, "id-late",
                                                    "2026-12-21T10:50:00.000+03:00",
                                                    "2026-12-21T10:51:05.000+03:00"));
    Write(Results(), Bytes(Results()) + BuildRecord(Figures("Аксенов", "Лев", "7б", 4, 5)));
    // As Notepad saves a list typed by the teacher: Windows-1251, numbered, a patronymic.
    const QString list = dir_.filePath("список 7б.txt");
    std::string lines;
    for (const char* line : {"1. Белова Анна Викторовна", "2. Ёжиков Пётр", "3. Аксенов Лев",
                             "4. Яковлев Иван", "5. Носов Олег"}) {
      lines += text::EncodeCp1251(line) + "\r\n";
    }
    Write(list, lines);
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    w.classFilter()->setCurrentIndex(w.classFilter()->findData(klass));
    w.lessonFilter()->setCurrentIndex(lesson);
    bool problem = true;
    QCOMPARE(w.NotYetTaken(list, &problem), told);
    QVERIFY(!problem);
  }

  // A list that cannot be read, or is no text, is told as such.
  void notYetTakenSaysWhatIsNoList() {
    journalapp::JournalWindow w;
    w.OpenFile(Results());
    bool problem = false;
    QVERIFY(w.NotYetTaken(dir_.filePath("нет.txt"), &problem).contains("нельзя прочитать"));
    QVERIFY(problem);
    const QString word = dir_.filePath("список.docx");
    Write(word, std::string("PK\x03\x04\x14\0\x06\0", 8) + "word/document.xml");
    problem = false;
    QVERIFY(w.NotYetTaken(word, &problem).contains("не текстовый файл"));
    QVERIFY(problem);
    const QString blank = dir_.filePath("пустой.txt");
    Write(blank, "\r\n\r\n");
    problem = false;
    QVERIFY(w.NotYetTaken(blank, &problem).contains("нет ни одного ученика"));
    QVERIFY(problem);
  }

  // The analysis fits a window of 1000 x 700 without scrolling sideways, at 100 % and at 150 %,
  // whatever its test's prompts: a long prompt wraps within its column and shows its first
  // lines (the whole in its tooltip), a prompt is shown above its standing formula, and every
  // formula is drawn at a size that reads, whole within its cell.
  void analysisFitsItsWindow_data() {
    QTest::addColumn<int>("kind");  // 0 the built-in test, 1 short prompts, 2 long ones
    QTest::newRow("built-in test") << 0;
    QTest::newRow("short prompts, a standing formula") << 1;
    QTest::newRow("long prompts, standing formulas") << 2;
  }
  void analysisFitsItsWindow() {
    QFETCH(int, kind);
    const char* gift = kind == 2 ? kProblems : kFractions;
    const std::string title = kind == 2 ? "Задачи" : "Дроби";
    const content::GiftRead read = content::ReadGiftTest(gift);
    QVERIFY(read.ok());
    const content::GiftTest& test = kind == 0 ? content::BuiltInTest() : read.test;
    QString results = Results();
    const QString stem = QString::fromStdString(title);
    const QString giftPath = dir_.filePath(stem + ".gift");
    const auto cleanUp = qScopeGuard([&] {
      QFile::remove(giftPath);
      QFile::remove(dir_.filePath("rezultat/" + stem + ".txt"));
      QFile::remove(dir_.filePath("rezultat/" + stem + ".jsonl"));
      QFile::remove(dir_.filePath("rezultat/rez.jsonl"));
    });
    if (kind == 0) {
      WriteDetailsOf(dir_.filePath("rezultat/rez.jsonl"));
    } else {
      results = dir_.filePath("rezultat/" + stem + ".txt");
      WriteFileTest(results,
                    kind == 2
                        ? std::vector<FileAttempt>{{"Аксенов", 1, {1, 2, 4}}, {"Ким", 1, {2, 2, 1}}}
                        : std::vector<FileAttempt>{{"Аксенов", 1, {2, 1}}, {"Ким", 2, {1, 2}}},
                    gift, title);
      Write(giftPath, gift);
    }
    journalapp::JournalWindow w;
    w.OpenFile(results);
    w.views()->setCurrentIndex(1);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(1000, 700);
    QTRY_COMPARE(w.size(), QSize(1000, 700));
    QApplication::processEvents();
    journalapp::TaskTable* tasks = w.tasks();
    QVERIFY(tasks->rowCount() > 0);
    QVERIFY(!tasks->isColumnHidden(journalapp::kQuestionColumn));
    QCOMPARE(tasks->horizontalScrollBar()->maximum(), 0);
    const int last = journalapp::TaskColumnAt(journal::TaskColumn::Median);
    QVERIFY(tasks->columnViewportPosition(last) + tasks->columnWidth(last) <=
            tasks->viewport()->width());
    const int questionWidth = tasks->columnWidth(journalapp::kQuestionColumn);
    bool anyCut = false;
    for (int r = 0; r < tasks->rowCount(); ++r) {
      const journal::TaskSums& t = tasks->sums()[static_cast<std::size_t>(r)];
      const content::GiftTask* task = journalapp::TaskOf(test, t.variant, t.task);
      QVERIFY(task != nullptr);
      const QString where = QStringLiteral("variant %1 task %2").arg(t.variant).arg(t.task);
      const content::QuestionParts parts = content::SplitQuestion(task->prompt);
      const journalapp::TaskTable::Question question = tasks->QuestionAt(r);
      // The prompt is shown, above the standing formula where there is one.
      QVERIFY2(question.prompt != nullptr, qPrintable(where));
      QCOMPARE(question.standing != nullptr, !parts.standing.empty());
      const QString prompt = formula::RichPlainText(parts.prompt);
      QString shown = question.prompt->PlainText();
      if (question.cut) {
        anyCut = true;
        QVERIFY2(shown.endsWith(QStringLiteral("…")), qPrintable(shown));
        shown.chop(1);
        QVERIFY2(prompt.startsWith(shown) && shown.size() < prompt.size(), qPrintable(shown));
      } else {
        QCOMPARE(shown, prompt);
      }
      QVERIFY2(question.prompt->lines().size() <= 3, qPrintable(where));
      QVERIFY2(question.prompt->size().width() <= questionWidth, qPrintable(where));
      // The whole question however much the cell shows.
      const QString whole = formula::RichPlainText(task->prompt);
      QCOMPARE(tasks->item(r, journalapp::kQuestionColumn)->toolTip(), whole);
      QVERIFY(tasks->item(r, journalapp::kQuestionColumn)
                  ->data(Qt::AccessibleTextRole)
                  .toString()
                  .contains(whole));
      // Formulas smaller than the pupil saw them where the cell is narrow, but never past
      // reading; an option's in words in its tooltip.
      if (question.standing != nullptr) {
        QVERIFY2(tasks->PictureScale(r, 0) >= 0.75,
                 qPrintable(where + ": " + QString::number(tasks->PictureScale(r, 0))));
      }
      for (int o = 1; o <= static_cast<int>(task->options.size()); ++o) {
        const double scale = tasks->PictureScale(r, o);
        QVERIFY2(scale >= 0.75,
                 qPrintable(where + QStringLiteral(" option %1: %2").arg(o).arg(scale)));
        const QTableWidgetItem* cell =
            tasks->item(r, journalapp::TaskColumnAt(journal::TaskColumn::Option1) + o - 1);
        QVERIFY(cell->toolTip().contains(tasks->Picture(r, o)->PlainText()));
      }
      // A row as tall as its pictures need: a long prompt's whole text does not count.
      double tallest = question.prompt->size().height() +
                       (question.standing != nullptr
                            ? question.standing->size().height() * tasks->PictureScale(r, 0)
                            : 0);
      for (int o = 1; o <= static_cast<int>(task->options.size()); ++o) {
        tallest = std::max(tallest, tasks->Picture(r, o)->size().height());
      }
      QVERIFY2(
          tasks->rowHeight(r) <= tallest + 12,
          qPrintable(where + QStringLiteral(": %1 for %2").arg(tasks->rowHeight(r)).arg(tallest)));
    }
    QCOMPARE(anyCut, kind == 2);
  }

  // Each row of the analysis shows its task as the pupils saw it: the built-in test's from the
  // bank, a teacher's test file's when found beside the results, the figures alone without it;
  // a click on an option lists who chose each one.
  void analysisRowsShowTheirTasks_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("built-in test") << 0;
    QTest::newRow("test file found") << 1;
    QTest::newRow("test file missing") << 2;
  }
  void analysisRowsShowTheirTasks() {
    QFETCH(int, kind);
    QString results = Results();
    const content::GiftRead fractions = content::ReadGiftTest(kFractions);
    QVERIFY(fractions.ok());
    const content::GiftTest* test = kind == 0 ? &content::BuiltInTest() : &fractions.test;
    QString gift = dir_.filePath("Дроби.gift");  // beside the pupil's program, above rezultat
    const auto cleanUp = qScopeGuard([&] {
      QFile::remove(gift);
      QFile::remove(dir_.filePath("rezultat/Дроби.txt"));
      QFile::remove(dir_.filePath("rezultat/Дроби.jsonl"));
      QFile::remove(dir_.filePath("rezultat/rez.jsonl"));
    });
    if (kind == 0) {
      WriteDetailsOf(dir_.filePath("rezultat/rez.jsonl"));
    } else {
      results = dir_.filePath("rezultat/Дроби.txt");
      WriteFileTest(results, {{"Аксенов", 1, {2, 1}}, {"Белова", 1, {1, 1}}, {"Ким", 2, {1, 1}}});
      if (kind == 1) {
        Write(gift, kFractions);
      }
    }
    journalapp::JournalWindow w;
    w.OpenFile(results);
    w.views()->setCurrentIndex(1);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    journalapp::TaskTable* tasks = w.tasks();
    QCOMPARE(tasks->rowCount(), kind == 0 ? 15 : 4);
    QCOMPARE(tasks->isColumnHidden(journalapp::kQuestionColumn), kind == 2);
    QCOMPARE(w.windowTitle().contains("тест «Дроби»"), kind != 0);
    QCOMPARE(w.gatherAction()->text(),
             kind == 0 ? QString("Собрать в rez.txt") : QString("Собрать в Дроби.txt"));
    QCOMPARE(w.notice()->text().contains("Файл теста «Дроби» не найден рядом с результатами"),
             kind == 2);
    const int firstOption = journalapp::TaskColumnAt(journal::TaskColumn::Option1);
    for (int r = 0; r < tasks->rowCount(); ++r) {
      const journal::TaskSums& t = tasks->sums()[static_cast<std::size_t>(r)];
      const content::GiftTask* task = journalapp::TaskOf(*test, t.variant, t.task);
      QVERIFY(task != nullptr);
      if (kind != 2) {  // without the file, as many as were chosen
        QCOMPARE(t.options, static_cast<int>(task->options.size()));
      }
      // The prompt and under it the standing formulas, as the pupil's window shows them.
      const journalapp::TaskTable::Question question = tasks->QuestionAt(r);
      if (kind == 2) {
        QVERIFY(question.prompt == nullptr && question.standing == nullptr);
        QVERIFY(tasks->Picture(r, 1) == nullptr);
      } else {
        const content::QuestionParts parts = content::SplitQuestion(task->prompt);
        QVERIFY(!parts.prompt.empty());
        QVERIFY(question.prompt != nullptr);
        QCOMPARE(question.prompt->PlainText(), formula::RichPlainText(parts.prompt));
        QCOMPARE(question.standing != nullptr, !parts.standing.empty());
        if (question.standing != nullptr) {
          QCOMPARE(question.standing->PlainText(), formula::RichPlainText(parts.standing));
        }
      }
      for (int o = 1; o <= 4; ++o) {
        const QTableWidgetItem* cell = tasks->item(r, firstOption + o - 1);
        // How many chose it; a task of fewer options has nothing in the others' cells.
        QCOMPARE(cell->text(), o <= t.options
                                   ? QString::number(t.chosen[static_cast<std::size_t>(o - 1)])
                                   : QString());
        QCOMPARE(cell->font().bold(), o == t.rightOption);
        if (kind != 2) {
          QCOMPARE(t.rightOption, task->RightOption());
        }
        if (kind == 2 || o > t.options) {
          QVERIFY(tasks->Picture(r, o) == nullptr);
          continue;
        }
        const QString option = formula::RichPlainText(
            content::OptionContent(task->options[static_cast<std::size_t>(o - 1)].content));
        QCOMPARE(tasks->Picture(r, o)->PlainText(), option);
        QVERIFY2(cell->data(Qt::AccessibleTextRole).toString().contains(option),
                 qPrintable(cell->data(Qt::AccessibleTextRole).toString()));
        if (kind == 0) {
          // The bank's own formula, as the pupil's window draws it.
          QCOMPARE(option.trimmed(), QString::fromStdString(content::LinearText(
                                         content::QuestionBank::Instance()
                                             .Get(t.task, t.variant)
                                             .Options[static_cast<std::size_t>(o - 1)])));
        }
      }
    }
    if (kind != 0) {
      // Variant 1, task 1: Аксенов chose the right option 2, Белова option 1; variant 2, task 2
      // nobody answered right, so without the file its right option is not known.
      QCOMPARE(tasks->sums()[0].chosen, (std::array<int, 4>{1, 1, 0, 0}));
      QCOMPARE(tasks->sums()[0].rightOption, 2);
      QCOMPARE(tasks->sums()[0].right, 1);
      QCOMPARE(tasks->sums()[3].chosen, (std::array<int, 4>{1, 0, 0, 0}));
      QCOMPARE(tasks->sums()[3].rightOption, kind == 1 ? 2 : 0);
    }
    // A click on the first row's first option: who chose each.
    const QRect cell = tasks->visualRect(tasks->model()->index(0, firstOption));
    QTest::mouseClick(tasks->viewport(), Qt::LeftButton, {}, cell.center());
    auto* choosers = w.findChild<journalapp::TaskChoosers*>();
    QVERIFY(choosers != nullptr);
    const journal::TaskSums& first = tasks->sums()[0];
    int listed = 0;
    for (int o = 1; o <= first.options; ++o) {
      listed += static_cast<int>(choosers->PupilsOf(o).size());
      QCOMPARE(static_cast<int>(choosers->PupilsOf(o).size()),
               first.chosen[static_cast<std::size_t>(o - 1)]);
    }
    QCOMPARE(listed, first.answered);
    if (kind != 0) {
      QCOMPARE(choosers->PupilsOf(1), QStringList{"Белова Анна, 7б"});
      QCOMPARE(choosers->PupilsOf(2), QStringList{"Аксенов Анна, 7б"});
      QVERIFY(choosers->HeadingOf(2).contains("правильный"));
    }
    QCOMPARE(choosers->findChild<formula::RichTextView*>("Option1") != nullptr, kind != 2);
    delete choosers;
    // From the keyboard: Enter on a task's row.
    tasks->setCurrentCell(1, journalapp::TaskColumnAt(journal::TaskColumn::Answered));
    QTest::keyClick(tasks, Qt::Key_Return);
    choosers = w.findChild<journalapp::TaskChoosers*>();
    QVERIFY(choosers != nullptr);
    QVERIFY(
        choosers->windowTitle().contains(QStringLiteral("задание %1").arg(tasks->sums()[1].task)));
    delete choosers;
  }

  // The printed sheet of a test file's results names the test and draws its tasks' formulas as
  // outlines, never as pictures.
  void sheetOfATestFileNamesItAndDrawsItsTasks() {
    const QString results = dir_.filePath("rezultat/Дроби.txt");
    const QString gift = dir_.filePath("Дроби.gift");
    const QString pdf = dir_.filePath("лист-дроби.pdf");
    const auto cleanUp = qScopeGuard([&] {
      for (const QString& f : {gift, results, dir_.filePath("rezultat/Дроби.jsonl"), pdf}) {
        QFile::remove(f);
      }
    });
    WriteFileTest(results, {{"Аксенов", 1, {2, 1}}, {"Ким", 2, {1, 2}}});
    Write(gift, kFractions);
    QProcess run;
    run.start(JOURNAL_EXE, {"--pdf", pdf, results});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
        QStandardPaths::findExecutable("pdfimages").isEmpty()) {
      QSKIP("pdftotext and pdfimages are needed");
    }
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(words.contains("Тест: Дроби"), qPrintable(words));
    QVERIFY(words.contains("Разбор заданий"));
    QVERIFY(words.contains("Вопрос"));
    QProcess images;
    images.start("pdfimages", {"-list", pdf});
    QVERIFY(images.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);  // the list's header alone
  }

  // The task analysis from the attempts file beside the results, and a clear no without it.
  void commandLineWritesTheTaskAnalysis() {
    const QString details = dir_.filePath("rezultat/rez.jsonl");
    session::Sitting sitting;
    for (int task = 1; task <= 5; ++task) {
      sitting.answers.push_back({task, 1, session::AnswerKey(task, 2) == 1, 5.0});
    }
    Write(details, record::BuildDetailsLine(Figures("Белова", "Анна", "7б", 2, 5), sitting,
                                            {"PC-01", "pupil", "1.0"}, "a1", "", ""));
    const QString out = dir_.filePath("задания.csv");
    QProcess run;
    run.start(JOURNAL_EXE, {"--tasks", out, Results()});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    const QStringList lines = QString::fromStdString(Bytes(out)).split("\r\n");
    QCOMPARE(lines.size(), 7);  // the header, five tasks of variant 2, and the end
    QVERIFY(lines[0].endsWith("Правильный ответ;Медиана, с"));
    QVERIFY2(lines[1].startsWith("2;1;1;"), qPrintable(lines[1]));
    // The printed sheet has a page of the tasks too.
    const QString pdf = dir_.filePath("лист.pdf");
    run.start(JOURNAL_EXE, {"--pdf", pdf, Results()});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
      QProcess text;
      text.start("pdftotext", {pdf, "-"});
      QVERIFY(text.waitForFinished(30000));
      QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains("Разбор заданий"));
    }
    QVERIFY(QFile::remove(details));
    QVERIFY(QFile::remove(out));
    run.start(JOURNAL_EXE, {"--tasks", out, Results()});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 1);
    QVERIFY(QString::fromUtf8(run.readAllStandardError()).contains("нет подробностей попыток"));
    QVERIFY(!QFileInfo::exists(out));
  }

  // Exports never cost a result: each refused case exits 1 with its reason, writes nothing,
  // and leaves the results file as it was.
  void exportsRefuseWhatCouldHurtTheResults_data() {
    QTest::addColumn<QStringList>("args");  // {r} stands for the results file, {d} for the folder
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("code");
    QTest::newRow("csv over the results file")
        << QStringList{"--csv", "{r}", "{r}"} << "сам файл результатов" << 1;
    QTest::newRow("csv over the results file by another name")
        << QStringList{"--csv", "{d}/rezultat/../rezultat/./rez.txt", "{r}"}
        << "сам файл результатов" << 1;
    QTest::newRow("arguments swapped, over a copy of the results")
        << QStringList{"--csv", "{d}/copy.txt", "{d}/old.csv"} << "нет ни одной записи" << 1;
    QTest::newRow("pdf over another results file")
        << QStringList{"--pdf", "{d}/copy.txt", "{r}"} << "записаны результаты тестов" << 1;
    QTest::newRow("csv over the attempts file beside")
        << QStringList{"--csv", "{d}/rezultat/rez.jsonl", "{r}"} << "подробностей попыток" << 1;
    QTest::newRow("tasks over another attempts file")
        << QStringList{"--tasks", "{d}/details.jsonl", "{r}"} << "подробности попыток" << 1;
    QTest::newRow("xlsx over the results file")
        << QStringList{"--xlsx", "{r}", "{r}"} << "сам файл результатов" << 1;
    QTest::newRow("xlsx from a binary input")
        << QStringList{"--xlsx", "{d}/out.xlsx", "{d}/binary.bin"} << "нет ни одной записи" << 1;
    QTest::newRow("empty input") << QStringList{"--csv", "{d}/out.csv", "{d}/empty.txt"}
                                 << "нет ни одной записи" << 1;
    QTest::newRow("binary input") << QStringList{"--pdf", "{d}/out.pdf", "{d}/binary.bin"}
                                  << "нет ни одной записи" << 1;
    QTest::newRow("missing input")
        << QStringList{"--csv", "{d}/out.csv", "{d}/нет.txt"} << "не найден" << 1;
    QTest::newRow("unknown option")
        << QStringList{"--xls", "{d}/out.csv", "{r}"} << "Непонятный параметр: --xls" << 2;
    QTest::newRow("too few arguments") << QStringList{"--csv", "{r}"} << "Использование" << 2;
  }
  void exportsRefuseWhatCouldHurtTheResults() {
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    QFETCH(int, code);
    Write(dir_.filePath("copy.txt"), Bytes(Results()));
    Write(dir_.filePath("old.csv"), "Фамилия;Имя\r\n");
    Write(dir_.filePath("empty.txt"), "");
    Write(dir_.filePath("binary.bin"), Binary());
    session::Sitting sitting;
    sitting.answers = {{1, 1, false, 4.0}};
    const std::string attempt = record::BuildDetailsLine(
        Figures("Белова", "Анна", "7б", 2, 0), sitting, {"PC-01", "pupil", "1.0"}, "x", "", "");
    Write(dir_.filePath("rezultat/rez.jsonl"), attempt);
    Write(dir_.filePath("details.jsonl"), attempt);
    const std::string results = Bytes(Results());
    const std::string copy = Bytes(dir_.filePath("copy.txt"));
    for (QString& a : args) {
      a.replace("{r}", Results()).replace("{d}", dir_.path());
    }
    QProcess run;
    run.start(JOURNAL_EXE, args);
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), code);
    const QString error = QString::fromUtf8(run.readAllStandardError());
    QVERIFY2(error.contains(said), qPrintable(error));
    QCOMPARE(Bytes(Results()), results);
    QCOMPARE(Bytes(dir_.filePath("copy.txt")), copy);
    QCOMPARE(Bytes(dir_.filePath("rezultat/rez.jsonl")), attempt);
    QCOMPARE(Bytes(dir_.filePath("details.jsonl")), attempt);
    QVERIFY(!QFileInfo::exists(dir_.filePath("out.csv")));
    QVERIFY(!QFileInfo::exists(dir_.filePath("out.pdf")));
    QVERIFY(!QFileInfo::exists(dir_.filePath("out.xlsx")));
    const QStringList left = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(left.filter(".tmp").isEmpty() && left.filter("XXXXXX").isEmpty(),
             qPrintable(left.join(' ')));
  }

  // Each format of the export table is offered everywhere: a line of the help, an option of
  // the command line, an action in the window's menu, and the window's export of the rows
  // shown.
  void everyExportIsOfferedEverywhere_data() {
    QTest::addColumn<QString>("option");
    for (const journalapp::ExportFormat& format : journalapp::ExportFormats()) {
      QTest::newRow(format.option) << QString::fromUtf8(format.option);
    }
  }
  void everyExportIsOfferedEverywhere() {
    QFETCH(QString, option);
    const journalapp::ExportFormat* format = journalapp::FindExport(option.toStdString());
    QVERIFY(format != nullptr);
    const auto removeDetails =
        qScopeGuard([this] { QFile::remove(dir_.filePath("rezultat/rez.jsonl")); });
    WriteDetailsOf(dir_.filePath("rezultat/rez.jsonl"));  // for the tasks' exports
    QProcess run;
    run.start(JOURNAL_EXE, {"--help"});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    // On Windows the help's lines end with CR LF, as a console program's do.
    const QString help = QString::fromUtf8(run.readAllStandardOutput()).replace("\r\n", "\n");
    const QString line =
        QString("  mathtest-journal %1 %2 ФАЙЛ_РЕЗУЛЬТАТОВ\n      %3\n")
            .arg(option, QString::fromUtf8(format->output), QString::fromUtf8(format->help));
    QVERIFY2(help.contains(line), qPrintable(help));
    const QString name = option.mid(2) + "." + QString::fromUtf8(format->extension);
    const QString written = dir_.filePath("командная строка " + name);
    run.start(JOURNAL_EXE, {option, written, Results()});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY(!Bytes(written).empty());

    journalapp::JournalWindow w;
    w.OpenFile(Results());
    QStringList actions;
    for (const QAction* menu : w.menuBar()->actions()) {
      for (const QAction* action : menu->menu()->actions()) {
        if (action->isVisible()) {
          actions << action->text();
        }
      }
    }
    QVERIFY2(actions.contains(QString::fromUtf8(format->action)), qPrintable(actions.join(' ')));
    const QString saved = dir_.filePath("окно " + name);
    QVERIFY(w.Export(option.toStdString(), saved));
    QVERIFY(!Bytes(saved).empty());
  }

  // The printed sheet: A4 pages whose text is of a readable size, with the heading, every
  // record numbered from 1 and the summary; checked with the PDF tools where they exist.
  void pdfSheetIsReadableOnPaper() {
    const QString pdf = dir_.filePath("лист.pdf");
    QProcess run;
    run.start(JOURNAL_EXE, {"--pdf", pdf, Results()});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    QVERIFY(Bytes(pdf).starts_with("%PDF-"));
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
      QSKIP("pdftotext is not installed");
    }
    QProcess text;
    text.start("pdftotext", {"-bbox", pdf, "-"});
    QVERIFY(text.waitForFinished(30000));
    const QString xhtml = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* word : {"Результаты", "все", "классы", "rez.txt", "Яковлев", "Белова",
                             "Ёжиков", "Итого:", "3", "ученика,", "Подпись"}) {
      QVERIFY2(xhtml.contains(QString(">%1<").arg(QString::fromUtf8(word))), word);
    }
    QVERIFY(!xhtml.contains(">проверено<"));  // a line that is no record is not on the sheet
    const QRegularExpression box(
        "<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">"
        "Белова<");
    const QRegularExpressionMatch found = box.match(xhtml);
    QVERIFY(found.hasMatch());
    const double height = found.captured(2).toDouble() - found.captured(1).toDouble();
    QVERIFY2(height > 9 && height < 16, qPrintable(QString::number(height)));    // 10.5 pt text
    QVERIFY(xhtml.contains("width=\"595.") && xhtml.contains("height=\"842."));  // A4
  }
};

int main(int argc, char** argv) {
  // A school's 1024 x 768 screen, at the scale MATHTEST_SCREEN_SCALE asks for (100 % unless
  // told), in the program's style and font.
  const QByteArray scale = qgetenv("MATHTEST_SCREEN_SCALE");
  qputenv("QT_SCALE_FACTOR", scale.isEmpty() ? "1" : scale);
  OffscreenScreen screen(argc, argv, 1024, 768);
  ui::UseEmbeddedFontsOnly();
  QApplication app(screen.argc(), screen.argv());
  // Settings of this run's own, in a folder of its own: the runs at 100 % and at 150 % go side by
  // side, and under Wine the registry is one for both.
  const QTemporaryDir settings;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  QApplication::setOrganizationName(QStringLiteral("mathtest-tests"));
  QApplication::setApplicationName(QStringLiteral("journal_window_tests"));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(ui::WindowFont(9.75));
  // The file dialogs the tests answer are Qt's own on every system.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  JournalWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "JournalWindowTest.moc"
