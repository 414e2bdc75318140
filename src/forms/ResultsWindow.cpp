/*
 * Shows the figures of a finished sitting and saves its record in the background. Each showing
 * calls Activate, which fills the labels, raises the pending count and hands the record to the
 * saver; the outcome returns through the event queue to Saved. The pending count ties the rest
 * together: while it is above zero, a restart or the end of the program is only noted, and Saved
 * carries it out after the last outcome. The free functions break long values into lines and word
 * the message for a failed save.
 */
#include "ResultsWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

#include "WindowStyle.h"
#include "log/DetailsLine.h"
#include "record/Record.h"

namespace forms {

ResultsWindow::ResultsWindow(session::SessionCore& core, std::string programDir,
                             resultlog::RecordSaver& saver,
                             const resultlog::AppendOptions& logOptions,
                             const content::TestFile* test)
    : FormWindow(core, QStringLiteral("результаты")),
      programDir_(std::move(programDir)),
      saver_(saver),
      logOptions_(logOptions) {
  // Without a test file the stem stays empty, and Activate then passes no source to the details
  // line.
  if (test != nullptr) {
    resultsStem_ = record::ResultsStemOf(test->path);
    source_ = record::TestSourceOf(test->Title(), test->path, test->bytes);
  }
  SetBackground(this, kResultsBack);
  struct Row {
    const char* caption;
    int top;
    const char* valueName;
  };
  // Activate fills the values by index, so this order must match its list: index 2 is the correct
  // count, index 5 the grade.
  const Row rows[6] = {{"ФАМИЛИЯ", 480, "Label5"},
                       {"ВАРИАНТ", 1320, "Label6"},
                       {"КОЛИЧЕСТВО ПРАВИЛЬНЫХ", 2160, "Label7"},
                       {"КОЛИЧЕСТВО НЕПРАВИЛЬНЫХ", 3000, "Label8"},
                       {"КОЛИЧЕСТВО ВОПРОСОВ", 3720, "Label10"},
                       {"Оценка", 4320, "Label12"}};
  for (std::size_t i = 0; i < 6; ++i) {
    QLabel* caption =
        MakeLabel(this, QString::fromUtf8(rows[i].caption), {1320, rows[i].top, 2415, 495});
    if (i == 5) {
      caption->setFont(WindowFont(12));
    }
    QLabel* value =
        MakeLabel(this, QString::fromLatin1(rows[i].valueName), {4320, rows[i].top, 1815, 495});
    value->setObjectName(QString::fromLatin1(rows[i].valueName));
    caption->setBuddy(value);  // the caption labels the value for assistive technology
    value->setAccessibleDescription(caption->text());
    // The label was made with its object name as text; it stays blank until Activate.
    value->setText(QString());
    values_[i] = value;
  }
  command1_ = new PushButton(QStringLiteral("заново"), this);
  command1_->setObjectName(QStringLiteral("Command1"));
  command1_->setGeometry(Twips{2400, 4920, 2895, 615}.ToPixels());
  command1_->setFocus();
  status_ = MakeLabel(this, QStringLiteral("Результат сохраняется…"), {5400, 5040, 2940, 495});
  status_->setObjectName(QStringLiteral("Saving"));
  status_->setAutoFillBackground(false);  // a note on the window, not one of the figures
  status_->hide();
  connect(command1_, &QPushButton::clicked, this, [this] {
    // Clicking again while waiting sets the same flag, so several clicks still give one restart.
    if (pending_ > 0) {
      restartRequested_ = true;  // the next pupil starts once this record is kept
      ShowSaving(true);
      return;
    }
    core_.OnRestartClick();
  });
  // A save that ends within half a second shows no notice, as Saved stops the timer.
  slowSave_.setSingleShot(true);
  slowSave_.setInterval(500);
  connect(&slowSave_, &QTimer::timeout, this, [this] { ShowSaving(pending_ > 0); });
}

ResultsWindow::~ResultsWindow() {
  // The override cursor belongs to the whole application and would outlast this window.
  SetWaitCursor(false);
}

// Every call queues one more record, so it must run once for each finished sitting.
void ResultsWindow::Activate() {
  const session::ResultFigures figures = core_.ResultFigures();
  const session::SessionValue* shown[6] = {&figures.Surname,       &figures.VariantNo,
                                           &figures.CorrectCount,  &figures.IncorrectCount,
                                           &figures.AnsweredCount, &figures.Grade};
  for (std::size_t i = 0; i < 6; ++i) {
    ShowValue(values_[i], Qs(shown[i]->ToText()));
  }
  ++pending_;
  // A timer already running is left alone, so a second record does not put off the notice for the
  // first.
  if (!slowSave_.isActive() && !waitCursor_) {
    slowSave_.start();
  }
  // The outcome comes back to this window's thread; the saver finishes before windows go.
  QPointer<ResultsWindow> self(this);
  // Beside the record, the details of the sitting: when, where, and each answer.
  const std::optional<session::Sitting> details = core_.Details();
  // The same id goes into the record's entry and its details line, which ties the two together.
  const std::string id = record::NewTestId();
  const record::TestSource* source = resultsStem_.empty() ? nullptr : &source_;
  saver_.Save(programDir_,
              {id, record::BuildRecord(figures),
               details ? resultlog::DetailsLine(figures, *details, id, source) : std::string(),
               resultsStem_},
              logOptions_, [self, figures](const resultlog::AppendOutcome& outcome) {
                // The call is posted to the application object, so it can still arrive after this
                // window is gone; hence the check of self. The figures are copied, so a failure
                // message names the pupil whose record it was.
                QMetaObject::invokeMethod(
                    qApp,
                    [self, figures, outcome] {
                      if (self) {
                        self->Saved(outcome, figures);
                      }
                    },
                    Qt::QueuedConnection);
              });
}

void ResultsWindow::ShowValue(QLabel* label, const QString& text) {
  // A long text is shown whole: smaller, down to a legible size, then over several lines,
  // broken where a person would. A screen reader reads the text itself.
  constexpr int kSmallestPixels = 9;
  // Starts from the full size each time, so a short name after a long one is not left small.
  QFont font = DialogFont();
  const int room = label->contentsRect().width() - 2;
  while (font.pixelSize() > kSmallestPixels && QFontMetrics(font).horizontalAdvance(text) > room) {
    font.setPixelSize(font.pixelSize() - 1);
  }
  label->setFont(font);
  label->setWordWrap(false);  // the lines are broken here, not by the label
  label->setText(BreakIntoLines(text, QFontMetrics(font), room).join(QLatin1Char('\n')));
  label->setAccessibleName(text);
}

// The parent is set first because a save may still fail: its message then appears over that
// widget, this window being hidden by the host. With nothing pending, done runs before this
// returns; otherwise Saved runs it, and a later call would replace it.
void ResultsWindow::FinishThenRun(QWidget* parent, std::function<void()> done) {
  messageParent_ = parent;
  if (pending_ == 0) {
    done();
    return;
  }
  whenSaved_ = std::move(done);
}

void ResultsWindow::ShowSaving(bool on) {
  SetWaitCursor(on);
  status_->setVisible(on);
}

void ResultsWindow::Saved(const resultlog::AppendOutcome& outcome,
                          const session::ResultFigures& figures) {
  // A record that was kept but lost its details is reported too.
  if (!outcome.Saved() || outcome.DetailsMissing()) {
    // Over this pupil's results, which stay up until the outcome is told.
    const bool saving = status_->isVisible();
    ShowSaving(false);
    ShowMessageBox(messageParent_ != nullptr ? messageParent_ : this,
                   FailedSaveMessage(outcome, figures));
    // This record is still in the count, so the notice returns only if another waits: with 2
    // pending it does, with 1 it does not.
    ShowSaving(saving && pending_ > 1);
  }
  // Lowered only after the message call, so a restart asked for before then still waits.
  if (--pending_ > 0) {
    return;
  }
  slowSave_.stop();
  ShowSaving(false);
  if (restartRequested_) {
    restartRequested_ = false;
    core_.OnRestartClick();
  }
  if (whenSaved_) {
    // Moved out and cleared before the call, so the callback runs once and may itself set a new
    // one.
    const std::function<void()> done = std::move(whenSaved_);
    whenSaved_ = nullptr;
    done();
  }
}

void ResultsWindow::SetWaitCursor(bool on) {
  // Override cursors stack up, so each set needs exactly one restore; a repeated call with the
  // same state must change nothing.
  if (on == waitCursor_) {
    return;
  }
  waitCursor_ = on;
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

SavingNotice::SavingNotice() {
  setWindowTitle(kProgramTitle);
  SetBackground(this, kResultsBack);
  QLabel* text = MakeLabel(this, QStringLiteral("Результат сохраняется…"), {240, 240, 3600, 495});
  text->setAlignment(Qt::AlignCenter);
  // The text's box plus 240 twips on each side: 240 + 3600 + 240 = 4080 wide, 240 + 495 + 240 =
  // 975 high.
  setFixedSize(Twips{0, 0, 4080, 975}.ToPixels().size());
}

void SavingNotice::closeEvent(QCloseEvent* event) {
  // The user cannot dismiss the notice; the host takes it down with hide(), which sends no close
  // event.
  event->ignore();
}

// Fills each line with as many words as fit. With equal letters and room for 9, "left-right up"
// becomes "left-" and "right up": "left-right" needs 10, "right up" only 8.
QStringList BreakIntoLines(const QString& text, const QFontMetrics& metrics, int room) {
  const auto fits = [&](const QString& line) { return metrics.horizontalAdvance(line) <= room; };
  if (fits(text)) {
    return {text};
  }
  // Words end after a hyphen (which stays on its line) or before spaces (which a break drops).
  struct Word {
    QString text;
    QString gap;  // the spaces after it
  };
  qsizetype lead = 0;
  while (lead < text.size() && text[lead] == QLatin1Char(' ')) {
    ++lead;
  }
  std::vector<Word> words(1);
  for (const QChar c : text.mid(lead)) {
    if (c == QLatin1Char(' ')) {
      words.back().gap += c;
      continue;
    }
    if (!words.back().gap.isEmpty()) {
      words.push_back({});
    }
    words.back().text += c;
    if (c == QLatin1Char('-')) {
      // The next word starts with no gap before it, so both halves join again without a space if
      // they fit on one line.
      words.push_back({});
    }
  }
  QStringList lines;
  QString line;
  QString gap;  // between the line so far and the next word
  for (Word& word : words) {
    if (!line.isEmpty() && fits(line + gap + word.text)) {
      line += gap + word.text;
      gap = word.gap;
      continue;
    }
    if (!line.isEmpty()) {
      lines << line;
    }
    // A word longer than a line is cut where the line is full.
    while (word.text.size() > 1 && !fits(word.text)) {
      // At least one character is taken, so the loop ends even if a single one is wider than the
      // room. With room for 3, "abcdefg" gives "abc" and "def", and "g" starts the next line.
      qsizetype n = 1;
      while (n + 1 < word.text.size() && fits(word.text.left(n + 1))) {
        ++n;
      }
      lines << word.text.left(n);
      word.text.remove(0, n);
    }
    line = word.text;
    gap = word.gap;
  }
  lines << line + gap;
  lines.front().prepend(text.left(lead));  // spaces typed before the name stay
  return lines;
}

QString FailedSaveMessage(const resultlog::AppendOutcome& outcome,
                          const session::ResultFigures& figures) {
  QString text = Qs(outcome.DescribeInRussian());
  // One arg call fills all the places in a single pass, so a "%2" typed in a name is not replaced
  // in turn.
  text += QStringLiteral(
              "\n\nРезультат: фамилия %1, имя %2, класс %3, вариант %4; правильных %5, "
              "неправильных %6, всего вопросов %7, оценка %8.")
              .arg(Qs(figures.Surname.ToText()), Qs(figures.FirstName.ToText()),
                   Qs(figures.Klass.ToText()), Qs(figures.VariantNo.ToText()),
                   Qs(figures.CorrectCount.ToText()), Qs(figures.IncorrectCount.ToText()),
                   Qs(figures.AnsweredCount.ToText()), Qs(figures.Grade.ToText()));
  // Asked for only when the record is neither saved nor spooled; missing details alone do not call
  // for it.
  if (!outcome.Saved() && !outcome.spooled) {
    text += QStringLiteral("\nПерепишите результат вручную.");
  }
  return text;
}

}  // namespace forms
