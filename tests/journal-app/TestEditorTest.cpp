#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>

#include "JournalWindow.h"
#include "TestEditor.h"
#include "content/BuiltinExport.h"
#include "formula/RichTextView.h"
#include "journal/TestDraft.h"
#include "ui/WindowFonts.h"

using journalapp::TestEditor;

namespace {

// Closes the message box a call is about to show.
void CloseNextMessageBox() {
  QTimer::singleShot(0, [] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      box->close();
    }
  });
}

// Types the text key by key, as the keyboard would, Cyrillic too.
void Type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c == QLatin1Char('\n')) {
      QTest::keyClick(widget, Qt::Key_Return);
      continue;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

void MoveToEnd(TestEditor& editor) {
  QTextCursor cursor = editor.editor()->textCursor();
  cursor.movePosition(QTextCursor::End);
  editor.editor()->setTextCursor(cursor);
}

QAction* ToolbarAction(TestEditor& editor, const QString& text) {
  for (QAction* action : editor.findChild<QToolBar*>()->actions()) {
    if (action->text() == text) {
      return action;
    }
  }
  return nullptr;
}

bool Underlined(const QTextBlock& block, int at) {
  for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
    if (at >= range.start && at < range.start + range.length &&
        range.format.underlineStyle() == QTextCharFormat::WaveUnderline) {
      return true;
    }
  }
  return false;
}

}  // namespace

class TestEditorTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(ui::WindowFont(9.75));
  }

  // A task typed at the end: the preview goes to it and draws its prompt and options, the
  // right one framed; the errors while it is unfinished go once it is whole.
  void typedTaskIsPreviewed() {
    TestEditor editor;
    editor.NewTest(journal::EmptyTestTemplate());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // The cursor on the first line, in the header: the nearest task.
    QCOMPARE(editor.previewTitle()->text(),
             QStringLiteral("Вариант 1, задание 1 (ближайшее к курсору)"));
    QVERIFY(editor.preview()->prompt()->plainText().startsWith(QStringLiteral("Найдите")));
    QCOMPARE(editor.preview()->options().size(), std::size_t{4});

    MoveToEnd(editor);
    Type(editor.editor(), QStringLiteral("\n::Второе:: Сколько будет \\( 2+2 \\)? {"));
    QTRY_COMPARE(editor.previewTitle()->text(), QStringLiteral("Вариант 1, задание 2"));
    QVERIFY(editor.errorList()->item(0)->text().startsWith(QStringLiteral("Строка 13")));
    Type(editor.editor(), QStringLiteral("~3 =4 ~5}"));
    QTRY_COMPARE(editor.preview()->options().size(), std::size_t{3});
    QCOMPARE(editor.preview()->prompt()->plainText(), QStringLiteral("Сколько будет 2 + 2?"));
    QCOMPARE(editor.preview()->options()[1]->accessibleName(), QStringLiteral("Ответ 2: 4"));
    QWidget* mark = editor.preview()->rightMark();
    QVERIFY(mark != nullptr);
    QCOMPARE(mark->accessibleName(), QStringLiteral("Верный ответ: 2"));
    QVERIFY(mark->geometry().contains(editor.preview()->options()[1]->geometry()));
    QVERIFY(!mark->geometry().intersects(editor.preview()->options()[0]->geometry()));
    QCOMPARE(editor.errorList()->count(), 1);
    QCOMPARE(editor.errorList()->item(0)->text(),
             QStringLiteral("1 вариант по 2 задания, ошибок нет"));
    // The page has the pupil's window's background and every task's one size.
    QCOMPARE(editor.preview()->palette().color(QPalette::Window), QColor(0xFF, 0xE0, 0xC0));
    const QSize size = editor.preview()->size();
    editor.editor()->moveCursor(QTextCursor::Start);
    QTRY_COMPARE(editor.previewTitle()->text(),
                 QStringLiteral("Вариант 1, задание 1 (ближайшее к курсору)"));
    QCOMPARE(editor.preview()->size(), size);
    editor.editor()->document()->setModified(false);
  }

  // An error underlined at its line and column and listed; lines added above move it; a
  // click on it in the list goes there.
  void errorsUnderlinedListedAndFollowed() {
    TestEditor editor;
    editor.NewTest("::А:: Первый {=1 ~2}\n\n::Б:: Второй \\( \\fracc{1} \\) {=1 ~2}\n");
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(editor.errorList()->count(), 1);
    const content::GiftError error = editor.draft().read().errors.front();
    QCOMPARE(error.line, 3);
    QVERIFY(editor.errorList()->item(0)->text().startsWith(
        QStringLiteral("Строка 3, столбец %1: ").arg(error.column)));
    QTextBlock block = editor.editor()->document()->findBlockByNumber(2);
    QVERIFY(Underlined(block, error.column - 1));
    QVERIFY(!Underlined(block, 0));

    editor.editor()->moveCursor(QTextCursor::Start);
    Type(editor.editor(), QStringLiteral("// заметка\n\n"));
    QTRY_VERIFY(editor.errorList()->item(0)->text().startsWith(QStringLiteral("Строка 5")));
    QVERIFY(Underlined(editor.editor()->document()->findBlockByNumber(4), error.column - 1));
    QVERIFY(!Underlined(editor.editor()->document()->findBlockByNumber(2), error.column - 1));

    editor.editor()->moveCursor(QTextCursor::Start);
    QTest::mouseClick(editor.errorList()->viewport(), Qt::LeftButton, {},
                      editor.errorList()->visualItemRect(editor.errorList()->item(0)).center());
    QCOMPARE(editor.editor()->textCursor().blockNumber(), 4);
    QCOMPARE(editor.editor()->textCursor().positionInBlock(), error.column - 1);
    editor.editor()->document()->setModified(false);
  }

  // The toolbar wraps the selection, after Cyrillic text (the offsets count characters in the
  // window, bytes in the model), in a formula or making one.
  void toolbarWrapsTheSelection_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");  // "|" at the cursor after it
    QTest::newRow("fraction in a formula")
        << QStringLiteral("::Ж:: Дробь \\( x+1 \\) {=1 ~2}") << QStringLiteral("x+1")
        << QStringLiteral("Дробь") << QStringLiteral("::Ж:: Дробь \\( \\frac{x+1}{|} \\) {=1 ~2}");
    QTest::newRow("root making a formula")
        << QStringLiteral("::Ж:: Корень из два {=1 ~2}") << QStringLiteral("два")
        << QStringLiteral("Корень")
        << QStringLiteral("::Ж:: Корень из \\( \\sqrt{два} \\)| {=1 ~2}");
    QTest::newRow("power with nothing selected")
        << QStringLiteral("::Ж:: Степень \\( 2 \\) {=1 ~2}") << QString()
        << QStringLiteral("Степень") << QStringLiteral("::Ж:: Степень \\( 2^{|} \\) {=1 ~2}");
  }

  void toolbarWrapsTheSelection() {
    QFETCH(QString, line);
    QFETCH(QString, selected);
    QFETCH(QString, button);
    QFETCH(QString, expected);
    TestEditor editor;
    editor.NewTest(line.toStdString() + "\n");
    QTextCursor cursor = editor.editor()->textCursor();
    const int at = static_cast<int>(selected.isEmpty() ? line.indexOf(QStringLiteral(" \\)"))
                                                       : line.indexOf(selected));
    cursor.setPosition(at);
    cursor.setPosition(at + static_cast<int>(selected.size()), QTextCursor::KeepAnchor);
    editor.editor()->setTextCursor(cursor);
    QAction* action = ToolbarAction(editor, button);
    QVERIFY(action != nullptr);
    action->trigger();
    QString text = editor.editor()->toPlainText();
    text.insert(editor.editor()->textCursor().position(), QLatin1Char('|'));
    QCOMPARE(text, expected + QLatin1Char('\n'));
    // One step back undoes it.
    editor.editor()->undo();
    QCOMPARE(editor.editor()->toPlainText(), line + QLatin1Char('\n'));
    editor.editor()->document()->setModified(false);
  }

  // "Тест…" in the journal's "Файл" menu opens the editor with a new test, given the journal's
  // results file to keep clear of.
  void openedFromTheJournalsMenu() {
    journalapp::JournalWindow journal;
    QAction* found = nullptr;
    for (QAction* menu : journal.menuBar()->actions()) {
      if (menu->text() == QStringLiteral("&Файл")) {
        for (QAction* action : menu->menu()->actions()) {
          if (action->text() == QStringLiteral("Тест…")) {
            found = action;
          }
        }
      }
    }
    QVERIFY(found != nullptr);
    found->trigger();
    TestEditor* editor = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* e = qobject_cast<TestEditor*>(window); e != nullptr && e->isVisible()) {
        editor = e;
      }
    }
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->draft().text(), journal::EmptyTestTemplate());
    QVERIFY(editor->preview()->rightMark() != nullptr);
    editor->editor()->document()->setModified(false);
    editor->close();
  }

  // Saving: a new file gets the text as the built-in test's file is written (a byte order mark,
  // CR LF); over a results file the save is refused and the text stays, unsaved.
  void saveNeverOverResults() {
    QTemporaryDir dir;
    TestEditor editor;
    editor.NewTest(journal::EditorText(content::BuiltinTestFile()));
    QVERIFY(editor.draft().read().ok());
    QCOMPARE(editor.draft().read().test.variants.size(), std::size_t{4});
    QCOMPARE(editor.draft().read().test.TaskCount(), 5);
    const QString saved = dir.filePath(QStringLiteral("тест.gift"));
    QVERIFY(editor.SaveTo(saved));
    QVERIFY(!editor.editor()->document()->isModified());
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(), content::BuiltinTestFile());
    file.close();

    const QString results = dir.filePath(QStringLiteral("rez.txt"));
    QVERIFY(QFile::copy(QStringLiteral(SAMPLE_DIR "/sample-rez.txt"), results));
    QFile before(results);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    MoveToEnd(editor);
    Type(editor.editor(), QStringLiteral("// ещё"));
    CloseNextMessageBox();
    QVERIFY(!editor.SaveTo(results));
    QVERIFY(before.open(QIODevice::ReadOnly));
    QCOMPARE(before.readAll(), bytes);
    QVERIFY(editor.editor()->toPlainText().endsWith(QStringLiteral("// ещё")));
    QVERIFY(editor.editor()->document()->isModified());
    QCOMPARE(editor.path(), saved);
    editor.editor()->document()->setModified(false);
  }
};

QTEST_MAIN(TestEditorTest)
#include "TestEditorTest.moc"
