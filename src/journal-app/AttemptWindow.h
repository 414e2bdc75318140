#pragma once

// A pupil's own attempt, opened from a row of the journal: who and when, the figures, and each
// task as the pupil saw it with the option chosen framed and the right one marked; printed on
// one A4 page.

#include <QByteArray>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "content/QuestionBank.h"
#include "journal/Attempt.h"

class QMessageBox;
class QPagedPaintDevice;
class QPainter;
class QPushButton;
class QScrollArea;

namespace journalapp {

// Where a task stands on the page.
struct PlacedTask {
  int number = 0;
  QRectF block;                      // the whole task
  std::vector<QRectF> options;       // each option's box; empty unless the task is drawn
  std::vector<QString> optionTexts;  // each option as a screen reader reads it
  int framed = 0;   // the option drawn in a frame, from 1 (the one chosen); 0 for none
  int marked = 0;   // the option marked right, from 1; 0 for none
  QString verdict;  // "верно · 12 с"
};

// The page laid out `width` pixels wide in `font` (the formulas a little larger), from its
// top left; the same on the screen and on paper.
class AttemptLayout {
 public:
  AttemptLayout(const journal::AttemptPage& page, const QFont& font, double width);
  ~AttemptLayout();
  AttemptLayout(const AttemptLayout&) = delete;
  AttemptLayout& operator=(const AttemptLayout&) = delete;

  double width() const { return width_; }
  double height() const { return height_; }
  const std::vector<PlacedTask>& tasks() const { return tasks_; }
  // Every text of the page in order, formulas in their linear form: what a screen reader reads.
  QString PlainText() const;
  // Paints the page with its top left at the painter's origin; formulas are outlines on a
  // printer or PDF.
  void Paint(QPainter& painter) const;

 private:
  struct Piece;
  void AddText(const QString& text, const QFont& font, double x, double width, int flags,
               const QColor& colour);
  void PlaceTask(const journal::AttemptTask& task);
  void PlaceNumbers(const journal::AttemptTask& task);

  QFont font_;
  double width_;
  double height_ = 0;
  std::vector<Piece> pieces_;
  std::vector<PlacedTask> tasks_;
};

// The page on one A4 portrait page, scaled down when it is taller; returns the pages printed.
int PrintAttempt(const journal::AttemptPage& page, QPagedPaintDevice& device);
QByteArray AttemptPdf(const journal::AttemptPage& page);

// Shows the page as it prints, laid out anew at the width it is given.
class AttemptPageView : public QWidget {
  Q_OBJECT

 public:
  AttemptPageView(const journal::AttemptPage& page, QWidget* parent = nullptr);
  void SetPageWidth(double width);
  const AttemptLayout& layout() const { return *layout_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  const journal::AttemptPage& page_;
  std::unique_ptr<AttemptLayout> layout_;
};

// The attempt of a record in a window of its own, with "Печать…" and "Сохранить в PDF…".
// `details` null: the record's figures alone. `test` is the test to draw the tasks from (null:
// its file was not found); it must outlive the window.
class AttemptWindow : public QWidget {
  Q_OBJECT

 public:
  AttemptWindow(const journal::Document& document, const journal::Entry& entry,
                const record::Details* details, const QString& resultsPath,
                const content::GiftTest* test = &content::BuiltInTest(), QWidget* parent = nullptr);

  const journal::AttemptPage& page() const { return page_; }
  AttemptPageView* view() const { return view_; }
  QPushButton* printButton() const { return print_; }
  // Saves the page as PDF, never over a results file; false after telling why in a box over
  // the window (saveError()).
  bool SavePdf(const QString& path);
  QMessageBox* saveError() const { return error_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Print();
  void SaveAs();

  journal::AttemptPage page_;
  QString resultsPath_;
  QScrollArea* scroll_;
  AttemptPageView* view_;
  QPushButton* print_;
  QMessageBox* error_ = nullptr;
};

}  // namespace journalapp
