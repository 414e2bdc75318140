#pragma once

#include <QPainter>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <vector>

#include "journal/Selection.h"
#include "journal/Summary.h"

namespace journalapp {

// The spread of right answers and the sums of the rows shown, painted; the same texts are its
// accessible description.
class SummaryView : public QWidget {
 public:
  explicit SummaryView(QWidget* parent = nullptr);
  // The sums of the rows shown, which hold all attempts or the one of each pupil chosen.
  void SetSummary(const journal::Summary& summary, journal::Attempts attempts);
  QSize sizeHint() const override { return {320, 420}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // A class's or a variant's sums: its name and figures, and the same said in a line.
  struct Group {
    QString name;
    QStringList figures;  // the pupils, with every attempt shown the attempts, the mean grade
    QString line;         // "7а: 4 попытки, 2 ученика, средняя 3,50"
  };
  // Paints a group of sums from `y` on as a table under its title, or where the pane is too
  // narrow for the table, line by line; returns where it ended.
  int PaintGroups(QPainter& p, int y, const QString& title, const std::vector<Group>& groups);

  journal::Summary summary_;
  QString total_;        // "Всего: 5 попыток, 3 ученика"
  QString mean_;         // "Средняя оценка: 3,60"
  QString counted_;      // what the bars count: attempts, or pupils by the attempt chosen
  QStringList columns_;  // the titles of the groups' figures
  std::vector<Group> classes_;
  std::vector<Group> variants_;
};

}  // namespace journalapp
