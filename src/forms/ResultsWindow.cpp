#include "ResultsWindow.h"

#include "WindowStyle.h"
#include "log/ResultLog.h"

namespace forms {

ResultsWindow::ResultsWindow(session::SessionCore& core, std::string programDir)
    : FormWindow(core, QStringLiteral("результаты")), programDir_(std::move(programDir)) {
  SetBackground(this, kResultsBack);
  struct Row {
    const char* caption;
    int top;
    const char* valueName;
  };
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
    caption->setBuddy(value);
    value->setAccessibleName(caption->text());
    values_[i] = value;
  }
  command1_ = new PushButton(QStringLiteral("заново"), this);
  command1_->setObjectName(QStringLiteral("Command1"));
  command1_->setGeometry(Twips{2400, 4920, 2895, 615}.ToPixels());
  command1_->setFocus();
  connect(command1_, &QPushButton::clicked, this, [this] { core_.OnRestartClick(); });
}

void ResultsWindow::Activate() {
  const session::ResultFigures figures = core_.ResultFigures();
  const session::SessionValue* shown[6] = {&figures.Surname,       &figures.VariantNo,
                                           &figures.CorrectCount,  &figures.IncorrectCount,
                                           &figures.AnsweredCount, &figures.Grade};
  for (std::size_t i = 0; i < 6; ++i) {
    values_[i]->setText(Qs(shown[i]->ToText()));
  }
  const resultlog::AppendOutcome outcome = resultlog::AppendResultRecord(programDir_, figures);
  if (!outcome.Saved()) {
    // The figures stay on screen so the teacher can copy them by hand.
    ShowMessageBox(this, Qs(outcome.DescribeInRussian()) +
                             QStringLiteral("\n\nПерепишите результат с экрана вручную."));
  }
}

}  // namespace forms
