#pragma once

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "formula/TaskPage.h"
#include "journal/TestDraft.h"

class QLabel;
class QListWidget;
class QMenu;
class QScrollArea;
class QTimer;

namespace formula {
class RichTextView;
}

namespace journalapp {

// GIFT and TeX in colour: comments, "$CATEGORY:", "::name::", the "=" and "~" marks, the
// answers' braces, formulas and their TeX commands; the reader's errors underlined in red
// waves from their column to the end of the word there.
class GiftHighlighter : public QSyntaxHighlighter {
 public:
  explicit GiftHighlighter(QTextDocument* document);

  // Errors by line (from 1): their columns (in characters, from 1) and reasons.
  using Errors = std::map<int, std::vector<content::GiftError>>;
  // Takes the errors of a new reading, highlighting again only the lines whose errors changed.
  void SetErrors(Errors errors);
  const Errors& errors() const { return errors_; }
  // Where an error is underlined in a line's text: from its column to the end of its word.
  static std::pair<int, int> ErrorSpan(const QString& line, int column);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  Errors errors_;
  QTextCharFormat comment_, category_, name_, brace_, right_, wrong_, formula_, delimiter_,
      command_;
};

// The test's text with its line numbers in a margin, and the reason of an error under the
// mouse as a tooltip.
class GiftTextEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit GiftTextEdit(QWidget* parent = nullptr);

  int LineNumberWidth() const;
  void PaintLineNumbers(QPaintEvent* event);
  GiftHighlighter* highlighter() const { return highlighter_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  QWidget* numbers_;
  GiftHighlighter* highlighter_;
};

// One task page as the pupil's window draws it, its right option framed in green for the
// teacher (the pupil's own frame is black and marks a choice).
class TaskPreview : public QWidget {
  Q_OBJECT

 public:
  explicit TaskPreview(QWidget* parent = nullptr);

  void Show(const formula::TaskPageText& text, const formula::TaskPageGeometry& geometry,
            int rightOption);
  void Clear();

  formula::RichTextView* prompt() const { return views_.prompt; }
  formula::RichTextView* standing() const { return views_.standing; }
  const std::vector<formula::RichTextView*>& options() const { return views_.options; }
  // The frame round the right option; null when the task has none.
  QWidget* rightMark() const { return mark_; }

 private:
  formula::TaskPageViews views_;
  QWidget* mark_ = nullptr;
};

// "Тест…": the teacher's test file written on the left, the task under the cursor drawn on the
// right as the pupil will see it; open, save (never over a results file), new tests.
class TestEditor : public QMainWindow {
  Q_OBJECT

 public:
  // `resultsPath`: the journal's results file, which a save never writes over; may be empty.
  explicit TestEditor(const QString& resultsPath = {}, QWidget* parent = nullptr);

  // Opens a test file; false, after telling why, when it cannot be read.
  bool OpenFile(const QString& path);
  // A new test of the text given, not yet saved (to be saved at `path` when one is given).
  void NewTest(const std::string& text, const QString& path = {});
  // Saves where it came from (else asks where); false when not saved, after telling why.
  bool Save();
  bool SaveAs();
  // Writes the text to `path`; false after telling why, the text kept in the window.
  bool SaveTo(const QString& path);
  void Insert(journal::Construct construct);

  // Reads the text again if it changed and draws the task under the cursor; what the timer
  // runs after each keystroke, at once for a caller that cannot wait.
  void UpdatePreview();

  QString path() const { return path_; }
  GiftTextEdit* editor() const { return edit_; }
  TaskPreview* preview() const { return preview_; }
  QLabel* previewTitle() const { return previewTitle_; }
  QListWidget* errorList() const { return errorList_; }
  const journal::TestDraft& draft() const { return draft_; }
  static QStringList RecentFiles();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void MakeActions();
  void Schedule();
  void ReadText();
  void ShowErrors();
  void GoToError(int row);
  // False when the teacher chose to keep the changes unsaved and stay.
  bool MaySetAside();
  void SetPath(const QString& path);
  void AddRecent(const QString& path);
  void RefreshRecentMenu();

  // Each task's measures, by its text in the file, so that a keystroke measures one task again.
  struct Measured {
    formula::TaskPageText text;
    formula::TaskMeasure measure;
    formula::TaskSized sized;
    int sizedWidth = -1;
  };

  QString resultsPath_;
  QString path_;
  bool crlf_ = true;
  bool bom_ = true;
  GiftTextEdit* edit_;
  TaskPreview* preview_;
  QLabel* previewTitle_;
  QScrollArea* previewArea_;
  QListWidget* errorList_;
  QMenu* recentMenu_ = nullptr;
  QTimer* timer_;
  journal::TestDraft draft_;
  QString readText_;  // the text draft_ last read
  bool read_ = false;
  std::unordered_map<std::string, Measured> measured_;
  formula::TaskPageFonts fonts_;
};

}  // namespace journalapp
