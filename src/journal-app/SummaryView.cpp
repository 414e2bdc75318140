#include "SummaryView.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ClassSheet.h"
#include "journal/Collation.h"

namespace journalapp {

namespace {

QString Qs(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

}  // namespace

SummaryView::SummaryView(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("Сводка"));
  setMinimumWidth(240);
}

void SummaryView::SetSummary(const journal::Summary& summary) {
  summary_ = summary;
  QString text = QStringLiteral("%1, средняя оценка %2. Правильных ответов: ")
                     .arg(Pupils(summary.all.pupils), Mean(summary.all.meanGrade));
  for (int k = 0; k <= 5; ++k) {
    text += QStringLiteral("%1 — %2%3")
                .arg(k)
                .arg(summary.all.rightAnswers[static_cast<std::size_t>(k)])
                .arg(k < 5 ? "; " : ".");
  }
  setAccessibleDescription(text);
  update();
}

void SummaryView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics fm(font());
  const int line = fm.height();
  int y = line;
  p.drawText(8, y, QStringLiteral("Всего: %1").arg(Pupils(summary_.all.pupils)));
  y += line;
  p.drawText(8, y, QStringLiteral("Средняя оценка: %1").arg(Mean(summary_.all.meanGrade)));
  y += line / 2;

  // The spread of right answers, 0 to 5, as bars.
  const int chartTop = y + line / 2;
  const int chartHeight = std::max(6 * line, height() / 3);
  const int left = 8;
  const int width = this->width() - 16;
  const int slot = width / 6;
  int most = 1;
  for (const int n : summary_.all.rightAnswers) {
    most = std::max(most, n);
  }
  const int barRoom = chartHeight - 2 * line;
  for (int k = 0; k <= 5; ++k) {
    const int n = summary_.all.rightAnswers[static_cast<std::size_t>(k)];
    const int h = barRoom * n / most;
    const QRect bar(left + k * slot + slot / 6, chartTop + line + barRoom - h, slot * 2 / 3, h);
    p.fillRect(bar, QColor(0, 0, 192));
    p.drawText(QRect(left + k * slot, chartTop, slot, line), Qt::AlignCenter, QString::number(n));
    p.drawText(QRect(left + k * slot, chartTop + line + barRoom, slot, line), Qt::AlignCenter,
               QString::number(k));
  }
  y = chartTop + 2 * line + barRoom;
  p.drawText(QRect(left, y, width, line), Qt::AlignCenter, QStringLiteral("правильных ответов"));
  y += 2 * line;

  // Per class and per variant: pupils and mean grade.
  const auto rows = [&](const QString& title, const auto& groups, auto name) {
    y += line / 2;
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(left, y, title);
    p.setFont(font());
    y += line;
    for (const auto& [key, sums] : groups) {
      if (y > height()) {
        return;
      }
      p.drawText(left, y,
                 QStringLiteral("%1: %2, средняя %3")
                     .arg(name(key), Pupils(sums.pupils), Mean(sums.meanGrade)));
      y += line;
    }
  };
  std::vector<std::pair<std::string, journal::Sums>> classes(summary_.byClass.begin(),
                                                             summary_.byClass.end());
  std::stable_sort(classes.begin(), classes.end(), [](const auto& a, const auto& b) {
    return journal::CompareClasses(a.first, b.first) < 0;
  });
  rows(QStringLiteral("По классам"), classes,
       [](const std::string& k) { return k.empty() ? QStringLiteral("без класса") : Qs(k); });
  rows(QStringLiteral("По вариантам"), summary_.byVariant,
       [](int v) { return QStringLiteral("вариант %1").arg(v); });
}

}  // namespace journalapp
