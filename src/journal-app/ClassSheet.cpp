#include "ClassSheet.h"

#include <QBuffer>
#include <QFont>
#include <QLocale>
#include <QPageLayout>
#include <QPdfWriter>

#include <array>

#include "journal/Collation.h"
#include "ui/WindowFonts.h"

namespace journalapp {

namespace {

QString Qs(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

QString Cell(const QString& text, bool number = false) {
  return QStringLiteral("<td%1>%2</td>")
      .arg(number ? QStringLiteral(" align=\"right\"") : QString(), text.toHtmlEscaped());
}

// Per cent of the page's width: names get the room, the figures what their headers need.
const std::array<int, journal::kColumnCount> kWidths = {5, 18, 14, 7, 10, 14, 16, 7, 9};

}  // namespace

QString Mean(double value) {
  return QString::number(value, 'f', 2).replace('.', ',');
}

QString TaskCellText(const journal::TaskSums& t, journal::TaskColumn column) {
  switch (column) {
    case journal::TaskColumn::Variant:
      return QString::number(t.variant);
    case journal::TaskColumn::Task:
      return QString::number(t.task);
    case journal::TaskColumn::Answered:
      return QString::number(t.answered);
    case journal::TaskColumn::PercentRight:
      return t.answered > 0 ? QString::number(t.PercentRight(), 'f', 0) : QString();
    case journal::TaskColumn::Option1:
    case journal::TaskColumn::Option2:
    case journal::TaskColumn::Option3:
    case journal::TaskColumn::Option4:
      return QString::number(t.chosen[static_cast<std::size_t>(journal::OptionOf(column) - 1)]);
    case journal::TaskColumn::RightOption:
      return QString::number(t.rightOption);
    case journal::TaskColumn::Median:
      return t.answered > 0
                 ? QLocale(QLocale::Russian, QLocale::Russia).toString(t.medianSeconds, 'f', 1)
                 : QString();
  }
  return {};
}

QString CountOf(int n, const char* one, const char* few, const char* many) {
  const int tens = n % 100;
  const int ones = n % 10;
  const char* word = (tens >= 11 && tens <= 14) ? many
                     : ones == 1                ? one
                     : (ones >= 2 && ones <= 4) ? few
                                                : many;
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

QString Pupils(int n) {
  return CountOf(n, "ученик", "ученика", "учеников");
}

std::unique_ptr<QTextDocument> ClassSheet(const SheetContent& content) {
  const journal::Document& document = *content.document;
  const journal::Filter& filter = content.filter;
  QString html = QStringLiteral("<h2>Результаты теста по математике</h2><p>");
  html += QStringLiteral("Класс: <b>%1</b>; вариант: <b>%2</b>")
              .arg(filter.klass.empty() ? QStringLiteral("все классы")
                                        : Qs(filter.klass).toHtmlEscaped(),
                   filter.variant == 0 ? QStringLiteral("все варианты")
                                       : QString::number(filter.variant));
  if (filter.attempts != journal::Attempts::All) {
    html += QStringLiteral("; попытка каждого ученика: %1")
                .arg(filter.attempts == journal::Attempts::First ? QStringLiteral("первая")
                     : filter.attempts == journal::Attempts::Last ? QStringLiteral("последняя")
                                                                  : QStringLiteral("лучшая"));
  }
  if (!filter.search.empty()) {
    html += QStringLiteral("; поиск: «%1»").arg(Qs(filter.search).toHtmlEscaped());
  }
  html += QStringLiteral("<br>Напечатано %1 из файла %2</p>")
              .arg(content.printed.toString(QStringLiteral("dd.MM.yyyy")),
                   content.fileName.toHtmlEscaped());

  html += QStringLiteral(
      "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><thead><tr>");
  for (int c = 0; c < journal::kColumnCount; ++c) {
    html += QStringLiteral("<th width=\"%1%\" style=\"font-size:9pt\">%2</th>")
                .arg(kWidths[static_cast<std::size_t>(c)])
                .arg(QString::fromUtf8(journal::ColumnTitle(static_cast<journal::Column>(c))));
  }
  html += QStringLiteral("</tr></thead>");
  std::vector<std::size_t> records;
  int number = 0;
  for (const std::size_t i : content.rows) {
    const journal::Entry& entry = document.entries()[i];
    if (!entry.isRecord) {
      continue;
    }
    records.push_back(i);
    html += QStringLiteral("<tr>") + Cell(QString::number(++number), true);
    for (int c = 1; c < journal::kColumnCount; ++c) {
      const auto column = static_cast<journal::Column>(c);
      html +=
          Cell(Qs(journal::CellText(document, entry, column)), column >= journal::Column::Variant);
    }
    html += QStringLiteral("</tr>");
  }
  html += QStringLiteral("</table>");

  const journal::Summary summary = journal::Summarize(document, records);
  html += QStringLiteral("<p><b>Итого:</b> %1, средняя оценка %2.<br>")
              .arg(Pupils(summary.all.attempts), Mean(summary.all.meanGrade));
  std::array<int, 6> grades{};
  for (const std::size_t i : records) {
    const int grade = document.entries()[i].record.grade;
    if (grade >= 0 && grade <= 5) {
      ++grades[static_cast<std::size_t>(grade)];
    }
  }
  html += QStringLiteral("Оценки:");
  for (int g = 5; g >= 0; --g) {
    html += QStringLiteral(" «%1» — %2%3")
                .arg(g)
                .arg(grades[static_cast<std::size_t>(g)])
                .arg(g > 0 ? ";" : ".");
  }
  if (summary.byClass.size() > 1) {
    std::vector<std::pair<std::string, journal::Sums>> classes(summary.byClass.begin(),
                                                               summary.byClass.end());
    std::stable_sort(classes.begin(), classes.end(), [](const auto& a, const auto& b) {
      return journal::CompareClasses(a.first, b.first) < 0;
    });
    for (const auto& [klass, sums] : classes) {
      html += QStringLiteral("<br>Класс %1: %2, средняя оценка %3.")
                  .arg(klass.empty() ? QStringLiteral("(без класса)") : Qs(klass).toHtmlEscaped(),
                       Pupils(sums.attempts), Mean(sums.meanGrade));
    }
  }
  html += QStringLiteral("</p><p><br>Подпись учителя: ______________________________</p>");
  if (!content.tasks.empty()) {
    // How each task was answered: the right option in bold, the hardest task shaded.
    const int hardest = journal::HardestTask(content.tasks);
    html += QStringLiteral(
        "<h3 style=\"page-break-before: always\">Разбор заданий</h3>"
        "<p style=\"font-size:9pt\">Сколько раз выбран каждый ответ; правильный — жирным. "
        "Серым — задание, которое решили хуже всех.</p>"
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\"><thead><tr>");
    for (const journal::TaskColumn column : journal::kShownTaskColumns) {
      html += QStringLiteral("<th style=\"font-size:9pt\">%1</th>")
                  .arg(QString::fromUtf8(journal::TaskColumnTitle(column)));
    }
    html += QStringLiteral("</tr></thead>");
    for (int k = 0; k < static_cast<int>(content.tasks.size()); ++k) {
      const journal::TaskSums& t = content.tasks[static_cast<std::size_t>(k)];
      html += k == hardest ? QStringLiteral("<tr style=\"background-color:#dddddd\">")
                           : QStringLiteral("<tr>");
      for (const journal::TaskColumn column : journal::kShownTaskColumns) {
        const QString text = TaskCellText(t, column);
        const int option = journal::OptionOf(column);
        html += option > 0 && option == t.rightOption
                    ? QStringLiteral("<td align=\"right\"><b>%1</b></td>").arg(text)
                    : Cell(text, true);
      }
      html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
  }

  auto sheet = std::make_unique<QTextDocument>();
  QFont font = ui::WindowFont(10.5);
  font.setPointSizeF(10.5);  // points, so the text keeps its size on paper
  sheet->setDefaultFont(font);
  sheet->setHtml(html);
  return sheet;
}

void PrintClassSheet(const SheetContent& content, QPagedPaintDevice& device) {
  // The text document keeps 2 cm of margin of its own inside the page.
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
  ClassSheet(content)->print(&device);
}

QByteArray ClassSheetPdf(const SheetContent& content) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setTitle(QStringLiteral("Результаты теста по математике"));
    writer.setCreator(QStringLiteral("Журнал результатов"));
    writer.setResolution(300);
    PrintClassSheet(content, writer);
  }
  buffer.close();
  return bytes;
}

}  // namespace journalapp
