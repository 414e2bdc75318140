#include <QComboBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

#include "../log/LogTestSupport.h"
#include "JournalWindow.h"
#include "forms/FormulaFonts.h"
#include "forms/WindowStyle.h"
#include "text/Cp1251.h"
#include "text/Utf8.h"
#include "log/ResultLog.h"
#include "log/ResultRecord.h"

using resultlog::BuildRecord;
using resultlog::testing::Figures;

namespace {

std::string Bytes(const QString& path) {
  return resultlog::testing::ReadFile(std::filesystem::path(path.toStdU16String()));
}

void Write(const QString& path, const std::string& bytes) {
  resultlog::testing::WriteFile(std::filesystem::path(path.toStdU16String()), bytes);
}

}  // namespace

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
    QVERIFY(w.ExportCsv(csv));
    QCOMPARE(Bytes(csv),
             std::string("\xEF\xBB\xBF№;Фамилия;Имя;Класс;Вариант;Правильных;Неправильных;Всего;"
                         "Оценка\r\n2;Белова;Анна;7б;2;5;0;5;5\r\n"
                         "3;Ёжиков;\"Пётр; мл.\";7б;3;1;4;5;1\r\n"));
    w.classFilter()->setCurrentIndex(0);
    w.search()->setText("ИВАН");
    QCOMPARE(Column(w, 1), (QStringList{"Яковлев"}));
    const QString pdf = dir_.filePath("report.pdf");
    QVERIFY(w.SavePdf(pdf));
    QVERIFY(Bytes(pdf).starts_with("%PDF"));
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
    run.start(JOURNAL_EXE, {"--csv", out, dir_.filePath("нет.txt")});
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 1);
    QVERIFY(QString::fromUtf8(run.readAllStandardError()).contains("не найден"));
  }
};

int main(int argc, char** argv) {
  forms::UseEmbeddedFontsOnly();
  QApplication app(argc, argv);
  QApplication::setFont(forms::WindowFont(9.75));
  JournalWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "JournalWindowTest.moc"
