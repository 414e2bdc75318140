#pragma once

#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QStringList>

#include <vector>

#include "journal/Selection.h"
#include "journal/Summary.h"

namespace journalapp {

// The spread of right answers and the sums of the rows shown, painted; the same texts are its
// accessible description. Taller than its room (many classes, a small screen, a large scale),
// the sums scroll: nothing of them is cut off.
class SummaryView : public QScrollArea {
  Q_OBJECT

 public:
  explicit SummaryView(QWidget* parent = nullptr);
  // The sums of the rows shown, which hold all attempts or the one of each pupil chosen.
  void SetSummary(const journal::Summary& summary, journal::Attempts attempts);
  QSize sizeHint() const override { return {320, 420}; }

  // What the pane shows, as laid out at its width: each text (a title in bold, the columns'
  // titles faint) and each bar of the chart (no text), where it stands in the sums.
  struct Piece {
    QRect rect;
    QString text;
    int flags = 0;  // the text's alignment and wrapping
    bool bold = false;
    bool faint = false;
  };
  const std::vector<Piece>& pieces() const { return pieces_; }
  // The sums that scroll, in whose coordinates the pieces stand.
  QWidget* sums() const { return widget(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Sums;
  // A class's or a variant's sums: its name and figures, and the same said in a line.
  struct Group {
    QString name;
    QStringList figures;  // the pupils, with every attempt shown the attempts, the mean grade
    QString line;         // "7а: 4 попытки, 2 ученика, средняя 3,50"
  };
  // Lays the pane out at the sums' width, which then take the height it needs.
  void Relayout();
  // Lays out a group of sums from `y` on as a table under its title, or where the pane is too
  // narrow for the table, line by line; returns where it ended.
  int LayGroups(int y, int width, const QString& title, const std::vector<Group>& groups);
  void Paint(QPainter& p) const;

  journal::Summary summary_;
  QString total_;        // "Всего: 5 попыток, 3 ученика"
  QString mean_;         // "Средняя оценка: 3,60", or a dash with nothing to average
  QString counted_;      // what the bars count: attempts, or pupils by the attempt chosen
  QStringList columns_;  // the titles of the groups' figures
  std::vector<Group> classes_;
  std::vector<Group> variants_;
  std::vector<Piece> pieces_;
};

}  // namespace journalapp
