// The test editor's preview: from a keystroke in a task's prompt of a 120-task file (four
// variants of 30 tasks with formulas) to the task's page painted again, the median of 100
// edits. With a path, writes a picture of the editor there instead, with the test file given
// (else the 120-task one) and the cursor in its first task.
// Usage: editor_preview_bench [PICTURE.png [TEST_FILE]]
#include <QApplication>
#include <QFile>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <QtGlobal>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "TestEditor.h"
#include "formula/RichTextView.h"
#include "journal/TestDraft.h"
#include "ui/WindowFonts.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::MsSince;

QtMessageHandler qtHandler = nullptr;
void QuietSizeHintsNote(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text == QLatin1String("This plugin does not support propagateSizeHints()")) {
    return;
  }
  qtHandler(type, context, text);
}

std::string LargeTest() {
  std::string text = "// Название: Большой тест\n// Оценки: 5 — 90 %, 4 — 70 %, 3 — 50 %\n";
  for (int v = 1; v <= 4; ++v) {
    text += "\n$CATEGORY: Вариант " + std::to_string(v) + "\n";
    for (int t = 1; t <= 30; ++t) {
      const std::string k = std::to_string(v * 100 + t);
      text +=
          "\n::Задание " + std::to_string(t) + ":: Найдите значение выражения при \\( x = " + k +
          " \\) $$ \\frac{x^{2} - 1}{x + 1} + \\sqrt{" + k + "} $$ {\n=\\( \\frac{" + k +
          "}{2} \\)\n~\\( " + k + "^{2} \\)\n~\\( \\sqrt{" + k + "} \\)\n~\\( -" + k + " \\)\n}\n";
    }
  }
  return text;
}

void PutCursorInTask(journalapp::TestEditor& editor, std::size_t variant, std::size_t task) {
  const content::GiftTask& t = editor.draft().read().test.variants.at(variant).tasks.at(task);
  const QTextBlock block = editor.editor()->document()->findBlockByNumber(t.line - 1);
  QTextCursor cursor(block);
  // Within the prompt's words, after "выражения" where the task has it.
  const int word = static_cast<int>(block.text().indexOf(QStringLiteral("выражения")));
  if (word >= 0) {
    cursor.setPosition(block.position() + word + 9);
  }
  editor.editor()->setTextCursor(cursor);
  editor.UpdatePreview();
}

}  // namespace

int main(int argc, char** argv) {
  ui::UseEmbeddedFontsOnly();
  qtHandler = qInstallMessageHandler(QuietSizeHintsNote);
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(ui::WindowFont(9.75));

  auto* editor = new journalapp::TestEditor;
  if (argc > 2) {
    if (!editor->OpenFile(QString::fromLocal8Bit(argv[2]))) {
      return 1;
    }
  } else {
    editor->NewTest(LargeTest());
  }
  editor->showMaximized();
  if (!QTest::qWaitForWindowExposed(editor)) {
    std::fprintf(stderr, "the editor was not shown\n");
    return 1;
  }
  if (editor->draft().read().test.TaskCount() < 1) {
    std::fprintf(stderr, "the test has no task\n");
    return 1;
  }
  if (argc > 1) {
    PutCursorInTask(*editor, 0, 0);
    QApplication::processEvents();
    if (!editor->grab().save(QString::fromLocal8Bit(argv[1]))) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      return 1;
    }
    return 0;
  }

  PutCursorInTask(*editor, 2, 14);
  std::vector<double> rounds;
  const QString before = editor->preview()->prompt()->plainText();
  for (int i = 0; i < 100; ++i) {
    const auto start = Clock::now();
    // A letter typed, then taken back: the file stays the same size.
    QTest::keyClick(editor->editor(), i % 2 == 0 ? Qt::Key_A : Qt::Key_Backspace);
    QApplication::processEvents();  // the preview's timer
    editor->preview()->repaint();
    rounds.push_back(MsSince(start));
    if (i == 0 && editor->preview()->prompt()->plainText() == before) {
      std::fprintf(stderr, "the preview did not follow the keystroke\n");
      return 1;
    }
  }
  std::printf("editor preview: %.2f ms from keystroke to painted preview in a 120-task file\n",
              Median(rounds));
  editor->editor()->document()->setModified(false);
  delete editor;
  return 0;
}
