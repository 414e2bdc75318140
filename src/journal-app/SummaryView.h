#pragma once

#include <QSize>
#include <QWidget>

#include "journal/Summary.h"

namespace journalapp {

// The spread of right answers and the sums of the rows shown, painted.
class SummaryView : public QWidget {
 public:
  explicit SummaryView(QWidget* parent = nullptr);
  void SetSummary(const journal::Summary& summary);
  QSize sizeHint() const override { return {320, 420}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  journal::Summary summary_;
};

}  // namespace journalapp
