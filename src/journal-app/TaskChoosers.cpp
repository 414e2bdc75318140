/*
 * Builds a dialog that lists, option by option, the pupils who chose it. The constructor does all
 * the work: the question on top, then in a scrolling list a heading row and the sorted names for
 * each option. It keeps the names and the heading labels, which PupilsOf and HeadingOf read back.
 */
#include "TaskChoosers.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "ClassSheet.h"
#include "TaskTable.h"
#include "formula/RichTextView.h"
#include "journal/Collation.h"
#include "ui/Strings.h"
#include "ui/WindowFonts.h"

namespace journalapp {

using ui::Qs;

// `choosers` must hold valid indices into `attempts`, and the task may have at most four options,
// as the arrays have four places. The attempts are read during construction alone; what stays is
// text.
TaskChoosers::TaskChoosers(const journal::TaskSums& task, const content::GiftTest* test,
                           const std::vector<record::Details>& attempts,
                           const std::array<std::vector<std::size_t>, 4>& choosers, int clicked,
                           QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Вариант %1, задание %2: кто какой ответ выбрал")
                     .arg(task.variant)
                     .arg(task.task));
  auto* layout = new QVBoxLayout(this);
  // Null without a test, or when the test has no such variant and task. The question and the drawn
  // options are then left out, while headings and names still come from the sums.
  const content::GiftTask* shown =
      test != nullptr ? TaskOf(*test, task.variant, task.task) : nullptr;
  if (shown != nullptr) {
    auto* question =
        new formula::RichTextView(shown->prompt, false, ui::WindowFont(13.5), 520, this);
    question->setObjectName(QStringLiteral("Question"));
    layout->addWidget(question);
  }
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* lines = new QVBoxLayout(list);
  QWidget* clickedHeading = nullptr;
  for (int option = 1; option <= task.options; ++option) {
    // Options count from 1 and the arrays from 0: option 3 is at index 2.
    const auto o = static_cast<std::size_t>(option - 1);
    std::vector<const record::Details*> who;
    for (const std::size_t i : choosers[o]) {
      who.push_back(&attempts[i]);
    }
    // By surname, then first name. The stable sort leaves entries with equal names in the order
    // `choosers` gave them.
    std::stable_sort(who.begin(), who.end(), [](const auto* a, const auto* b) {
      const int bySurname = journal::CompareNames(a->surname, b->surname);
      return bySurname != 0 ? bySurname < 0 : journal::CompareNames(a->firstName, b->firstName) < 0;
    });
    for (const record::Details* d : who) {
      pupils_[o] << QStringLiteral("%1 %2, %3").arg(Qs(d->surname), Qs(d->firstName), Qs(d->klass));
    }
    auto* row = new QWidget(list);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 6, 0, 0);
    headings_[o] = new QLabel(row);
    headings_[o]->setText(
        QStringLiteral("Ответ %1%2: %3")
            .arg(option)
            .arg(option == task.rightOption ? QStringLiteral(" (правильный)") : QString())
            .arg(Pupils(static_cast<int>(who.size()))));
    QFont bold = headings_[o]->font();
    // Both the right option and the one clicked are bold; the green ground below marks the right
    // one alone.
    bold.setBold(option == task.rightOption || option == clicked);
    headings_[o]->setFont(bold);
    if (option == task.rightOption) {
      // A plain child widget does not paint its palette's background unless told to, so the colour
      // would not show without this.
      row->setAutoFillBackground(true);
      QPalette green = row->palette();
      green.setColor(QPalette::Window, QColor(214, 245, 214));
      row->setPalette(green);
    }
    rowLayout->addWidget(headings_[o]);
    // The test may list fewer options than the sums count; such an option keeps its heading
    // without a picture.
    if (shown != nullptr && o < shown->options.size()) {
      auto* picture = new formula::RichTextView(content::OptionContent(shown->options[o].content),
                                                false, ui::WindowFont(13.5), 0, row);
      picture->setObjectName(QStringLiteral("Option%1").arg(option));
      rowLayout->addWidget(picture);
    }
    rowLayout->addStretch(1);
    lines->addWidget(row);
    auto* names = new QLabel(
        pupils_[o].isEmpty() ? QStringLiteral("никто") : pupils_[o].join(QLatin1Char('\n')), list);
    names->setObjectName(QStringLiteral("Pupils%1").arg(option));
    names->setTextInteractionFlags(Qt::TextSelectableByMouse);
    names->setContentsMargins(16, 0, 0, 0);
    lines->addWidget(names);
    // A `clicked` that is no option's number, such as 0, matches no row, and the list stays at its
    // top.
    if (option == clicked) {
      clickedHeading = row;
    }
  }
  lines->addStretch(1);
  scroll->setWidget(list);
  layout->addWidget(scroll, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close has the reject role, so the button box reports it as rejected.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(560, 480);
  // Rows have no final positions inside the constructor, so the scrolling waits for the event
  // loop. With `scroll` as the timer's context the call is dropped if the dialog goes first. The
  // row's y is relative to the scrolled list, as the bar's value is, and the bar limits it to its
  // range, so one of the last options may stand below the top.
  if (clickedHeading != nullptr) {
    // Once laid out, the option clicked at the top.
    QTimer::singleShot(0, scroll, [scroll, clickedHeading] {
      scroll->verticalScrollBar()->setValue(clickedHeading->y());
    });
  }
}

// `option` must be 1 to 4. Places beyond the task's options were never given a label and are still
// null, which gives an empty string.
QString TaskChoosers::HeadingOf(int option) const {
  const QLabel* heading = headings_[static_cast<std::size_t>(option - 1)];
  return heading != nullptr ? heading->text() : QString();
}

}  // namespace journalapp
