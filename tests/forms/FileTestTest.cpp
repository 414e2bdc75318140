// A teacher's test file run in the pupil's windows: the registration offers the file's
// variants, each task window shows the file's question and options and judges by its key, the
// results window shows its figures and grade, and the record goes to the test's own results
// file, never to rez.txt. Also the choice among several test files beside the program.
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "../support/TestSupport.h"
#include "OffscreenScreen.h"
#include "content/GiftTest.h"
#include "content/PublishedTest.h"
#include "content/TestFile.h"
#include "forms/QtWindowHost.h"
#include "forms/RegistrationWindow.h"
#include "forms/ResultsWindow.h"
#include "forms/TaskWindow.h"
#include "forms/TestChooser.h"
#include "forms/WindowStyle.h"
#include "formula/RichTextView.h"
#include "record/Record.h"
#include "session/SessionCore.h"
#include "text/Sha256.h"
#include "ui/WindowFonts.h"

using session::WindowId;

namespace {

// Two variants of six tasks: task t's options are 2 to 4, the right one (t % n) + 1.
std::string SixTaskTest() {
  std::string text = "// Название: Степени\n";
  for (int v = 1; v <= 2; ++v) {
    text += "$CATEGORY: Вариант " + std::to_string(v) + "\n\n";
    for (int t = 1; t <= 6; ++t) {
      const int options = 2 + t % 3;
      text += "::З" + std::to_string(t) + ":: Чему равно \\( 2^{" + std::to_string(t) +
              "} \\) в варианте " + std::to_string(v) + "? {\n";
      for (int o = 1; o <= options; ++o) {
        text += (o == t % options + 1 ? "=" : "~") + std::string("\\( ") +
                std::to_string(o * 10 + v) + " \\)\n";
      }
      text += "}\n\n";
    }
  }
  return text;
}

int RightOf(int task) {
  const int options = 2 + task % 3;
  return task % options + 1;
}

void Type(QWidget* widget, const QString& text) {
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }
}

}  // namespace

class FileTestTest : public QObject {
  Q_OBJECT

  struct Program {
    QTemporaryDir dir;
    content::TestFile test;
    session::TestPlan plan;
    std::unique_ptr<forms::QtWindowHost> host;
    std::unique_ptr<session::SessionCore> core;

    explicit Program(const std::string& gift, const QString& fileName = "Степени 7.gift") {
      const QString path = QDir::toNativeSeparators(dir.filePath(fileName));
      support::WriteFile(support::PathOf(path.toStdString()), gift);
      test = content::LoadTestFile(path.toStdString());
      plan = content::PlanOf(test.read.test);
      host = std::make_unique<forms::QtWindowHost>(
          QDir::toNativeSeparators(dir.path()).toStdString(), [] {}, &test);
      host->LogOptions().spoolRoot = dir.filePath("spool").toStdString();
      core = std::make_unique<session::SessionCore>(*host, session::Clock::System(), plan);
      host->Attach(*core);
      host->Start();
    }
    ~Program() {
      host.reset();
      core.reset();
    }
  };

 private slots:
  void registrationOffersTheFilesVariants() {
    Program program(SixTaskTest());
    QVERIFY(program.test.Runnable());
    QComboBox* combo = program.host->Registration()->combo1();
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QString("1"));
    QCOMPARE(combo->itemText(1), QString("2"));
  }

  // A whole pupil: six tasks of 2 to 4 options, half of them right; the verdicts follow the
  // file's key, the grade its default scale (3 of 6 is 50 %: a 3), and the exact record lands
  // in the test's own results file. The test published gives the same, in the same file, its
  // details naming the published file by its bytes.
  void wholePupilOfAFileTest_data() {
    QTest::addColumn<QString>("fileName");
    QTest::newRow("GIFT") << QString("Степени 7.gift");
    QTest::newRow("published") << QString("Степени 7.mtest");
  }
  void wholePupilOfAFileTest() {
    QFETCH(QString, fileName);
    const std::string bytes =
        fileName.endsWith(".mtest")
            ? content::WritePublishedTest(content::ReadGiftTest(SixTaskTest()).test,
                                          content::NewSalt())
            : SixTaskTest();
    Program program(bytes, fileName);
    forms::RegistrationWindow* form1 = program.host->Registration();
    QVERIFY(QTest::qWaitForWindowExposed(form1));
    Type(form1->t1(), "Аааа");
    Type(form1->t2(), "Бббб");
    Type(form1->t3(), "7б");
    form1->combo1()->setCurrentIndex(1);
    emit form1->combo1()->activated(1);
    QTest::mouseClick(form1->command1(), Qt::LeftButton);
    for (int task = 1; task <= 6; ++task) {
      forms::TaskWindow* window = program.host->Task(task, 2);
      QVERIFY(window);
      QVERIFY(window->isVisible());
      QCOMPARE(window->windowTitle(), QString("задание №%1 вариант №2").arg(task));
      QCOMPARE(window->optionCount(), 2 + task % 3);
      // The prompt holds the task's own text and formula, read out in a linear form.
      auto* prompt = static_cast<formula::RichTextView*>(window->prompt());
      QVERIFY2(prompt->plainText().contains(QString("в варианте 2")),
               qPrintable(prompt->plainText()));
      QVERIFY(window->option(1)->accessibleName().startsWith("Ответ 1: "));
      const int chosen = task <= 3 ? RightOf(task) : RightOf(task) % window->optionCount() + 1;
      QTest::mouseClick(window->option(chosen), Qt::LeftButton);
      QVERIFY(window->option(chosen)->border());
      for (int n = 1; n <= window->optionCount(); ++n) {
        QVERIFY(!window->option(n)->isEnabled());
      }
      QCOMPARE(window->verdict()->text(),
               task <= 3 ? QString("ПРАВИЛЬНО") : QString("НЕПРАВИЛЬНО"));
      QVERIFY(window->next()->isVisible());
      QTest::mouseClick(window->next(), Qt::LeftButton);
    }
    forms::ResultsWindow* rez = program.host->Results();
    QVERIFY(rez && rez->isVisible());
    const QStringList shown = {"Аааа", "2", "3", "3", "6", "3"};
    for (int i = 0; i < 6; ++i) {
      QCOMPARE(rez->value(i)->text(), shown[i]);
    }
    program.host->FinishSaving();
    session::ResultFigures figures = support::Figures("Аааа", "Бббб", "7б", 2, 3);
    figures.IncorrectCount = session::SessionValue::Integer(3);
    figures.AnsweredCount = session::SessionValue::Integer(6);
    figures.Grade = session::SessionValue::Integer(3);
    const std::string own = program.dir.filePath("rezultat/Степени 7.txt").toStdString();
    QCOMPARE(support::ReadFile(support::PathOf(own)), record::BuildRecord(figures));
    QVERIFY(!QFileInfo::exists(program.dir.filePath("rezultat/rez.txt")));
    const std::string details = support::ReadFile(
        support::PathOf(program.dir.filePath("rezultat/Степени 7.jsonl").toStdString()));
    QVERIFY2(details.find("\"test\":\"Степени\"") != std::string::npos, details.c_str());
    QVERIFY2(details.find("\"task\":6,") != std::string::npos, details.c_str());
    QVERIFY2(details.find("\"test_file\":\"" + fileName.toStdString() + "\"") != std::string::npos,
             details.c_str());
    QVERIFY2(
        details.find("\"test_sha256\":\"" + text::Sha256Hex(bytes) + "\"") != std::string::npos,
        details.c_str());

    // "заново": the next pupil starts again with every option of the variant open.
    QTest::mouseClick(rez->restart(), Qt::LeftButton);
    program.host->FinishSaving();
    QTRY_VERIFY(form1->isVisible());
    for (int task = 1; task <= 6; ++task) {
      forms::TaskWindow* window = program.host->Task(task, 2);
      for (int n = 1; n <= window->optionCount(); ++n) {
        QVERIFY(window->option(n)->isEnabled());
        QVERIFY(!window->option(n)->border());
      }
    }
  }

  // The keyboard works as in the built-in windows: the first option has the focus, Tab walks
  // the options, Space picks, and "Далее" takes the focus after the verdict.
  void keysWorkInAFileTestWindow() {
    Program program(SixTaskTest());
    forms::RegistrationWindow* form1 = program.host->Registration();
    QVERIFY(QTest::qWaitForWindowExposed(form1));
    Type(form1->t1(), "Аааа");
    form1->combo1()->setCurrentIndex(0);
    emit form1->combo1()->activated(0);
    QTest::mouseClick(form1->command1(), Qt::LeftButton);
    forms::TaskWindow* window = program.host->Task(1, 1);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE(QApplication::focusWidget(), window->option(1));
    QTest::keyClick(window->option(1), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window->option(2));
    QTest::keyClick(window->option(2), Qt::Key_Space);
    QVERIFY(window->option(2)->border());
    QTRY_COMPARE(QApplication::focusWidget(), window->next());
  }

  // Several tests beside the program: a button for each, named by its title; one with errors
  // says so and is not started.
  void chooserNamesEachTest() {
    std::vector<content::TestFile> tests(2);
    tests[0].path = "a.gift";
    tests[0].read = content::ReadGiftTest(SixTaskTest());
    tests[1].path = "Без названия.gift";
    tests[1].read = content::ReadGiftTest("Вопрос {~a ~b}");
    QVERIFY(!tests[1].read.ok());
    forms::TestChooser chooser(tests);
    QCOMPARE(chooser.buttons().size(), 2);
    QCOMPARE(chooser.buttons()[0]->text(), QString("Степени"));
    QVERIFY(chooser.buttons()[1]->text().startsWith("Без названия"));
    QVERIFY(chooser.buttons()[1]->text().contains("ошибк"));
    QString told;
    QTimer::singleShot(0, this, [&told] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        told = box->text();
        box->button(QMessageBox::Ok)->click();
      }
    });
    chooser.buttons()[1]->click();
    QVERIFY2(told.contains("строка 1"), qPrintable(told));
    QCOMPARE(chooser.chosen(), -1);
    chooser.buttons()[0]->click();
    QCOMPARE(chooser.chosen(), 0);
  }

  // With no argument and no test file beside the program, the built-in test runs; one file
  // runs by itself; a file named on the command line runs even when others lie beside it.
  void pickFollowsTheFilesBesideTheProgram() {
    QTemporaryDir dir;
    const std::string folder = QDir::toNativeSeparators(dir.path()).toStdString();
    forms::TestPick pick = forms::PickTest({}, folder);
    QVERIFY(pick.run);
    QVERIFY(!pick.file.has_value());
    support::WriteFile(support::PathOf(dir.filePath("Тест.GIFT").toStdString()), SixTaskTest());
    pick = forms::PickTest({}, folder);
    QVERIFY(pick.run && pick.file.has_value());
    QCOMPARE(QString::fromStdString(pick.file->Title()), QString("Степени"));
    const QString other = dir.filePath("другой.txt");
    support::WriteFile(support::PathOf(other.toStdString()), "Вопрос {=да ~нет}");
    pick = forms::PickTest({other}, folder);
    QVERIFY(pick.run && pick.file.has_value());
    QCOMPARE(pick.file->read.test.TaskCount(), 1);
  }
};

int main(int argc, char** argv) {
  OffscreenScreen screen(argc, argv, 1024, 768);
  ui::UseEmbeddedFontsOnly();
  QApplication app(screen.argc(), screen.argv());
  forms::SetUpApplication();
  FileTestTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "FileTestTest.moc"
