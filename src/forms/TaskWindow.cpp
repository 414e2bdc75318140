/*
 * Builds a task window and carries its events to the session core. One constructor combines a
 * stored layout with the question bank, the other a computed layout with a test file's task, and
 * both finish in MakeCommonControls. Clicks on an option or on "Далее" are passed on with the task
 * and variant numbers; the window itself judges no answer. The setters change only what is seen:
 * borders, enabled options, the verdict and the button. Load sets the size, place and first focus,
 * and needs the options made by the constructor.
 */
#include "TaskWindow.h"

#include "TaskLayouts.h"
#include "WindowStyle.h"
#include "content/QuestionBank.h"

namespace forms {

namespace {

QString Caption(int task, int variant) {
  return QStringLiteral("задание №%1 вариант №%2").arg(task).arg(variant);
}

constexpr int kFrameWidth = 120;
constexpr int kFrameHeight = 510;

// Both steps drop the remainder: the cast cuts a fraction of a twip, then the integer division
// cuts a part of a pixel, so 100 twips give 6 pixels.
int Pixels(const session::SessionValue& twips) {
  return static_cast<int>(twips.Number()) / kTwipsPerPixel;
}

}  // namespace

// Leaves computed_ null, by which Load knows to take the size from the session record, and keeps
// the default of four options.
TaskWindow::TaskWindow(session::SessionCore& core, int task, int variant)
    : FormWindow(core, Caption(task, variant)), task_(task), variant_(variant) {
  const TaskLayout& layout = TaskLayoutOf(task, variant);
  const content::TaskContent& content = content::QuestionBank::Instance().Get(task, variant);
  SetBackground(this, kTaskBack);

  QLabel* label1 = MakeLabel(this, Qs(content.Prompt), layout.label1);
  label1->setFont(WindowFont(task == 5 ? 12 : 13.5));
  label1_ = label1;

  auto* ole = new FormulaView(content.Question, false, this);
  ole->setGeometry(layout.ole.ToPixels());
  ole->setAccessibleName(QStringLiteral("Выражение: ") + Qs(content::LinearText(content.Question)));
  ole_ = ole;

  for (int n = 1; n <= 4; ++n) {
    const content::Formula& formula = content.Options[static_cast<std::size_t>(n - 1)];
    auto* view = new FormulaView(formula, true, this);
    view->setObjectName(QStringLiteral("OLE%1").arg(n));
    view->setGeometry(layout.options[static_cast<std::size_t>(n - 1)].ToPixels());
    view->setAccessibleName(QStringLiteral("Ответ %1: ").arg(n) + Qs(content::LinearText(formula)));
    // The number is captured by value, so each view reports its own option, counted from 1,
    // although the array counts from 0.
    connect(view, &FormulaView::clicked, this,
            [this, n] { core_.OnOptionClick(task_, variant_, n); });
    options_[static_cast<std::size_t>(n - 1)] = view;
  }
  // Needs both the formula and a place for it; otherwise ole5_ stays null, and placeholder()
  // returns null.
  if (content.Placeholder && layout.ole5) {
    ole5_ = new FormulaView(*content.Placeholder, false, this);
    ole5_->setGeometry(layout.ole5->ToPixels());
    ole5_->setAccessibleName(Qs(content::LinearText(*content.Placeholder)));
    ole5_->raise();  // drawn above the prompt it sits in
  }
  MakeCommonControls(layout);
}

// Keeps the address of the layout, not a copy, and Load reads through it later. The layout must
// therefore outlive the window and stay where it is in memory. It must also be the one computed
// for this same task, since the option count comes from the layout and the texts come from the
// task.
TaskWindow::TaskWindow(session::SessionCore& core, const TaskLayout& layout,
                       const content::GiftTask& task)
    : FormWindow(core, Caption(layout.task, layout.variant)),
      task_(layout.task),
      variant_(layout.variant),
      computed_(&layout),
      optionCount_(layout.optionCount) {
  SetBackground(this, kTaskBack);
  const formula::TaskPageViews views =
      formula::MakeTaskPageViews(this, TaskPageTextOf(task), PageGeometryOf(layout), TaskFonts());
  label1_ = views.prompt;
  ole_ = views.standing;
  for (int n = 1; n <= optionCount_; ++n) {
    OptionView* view = views.options[static_cast<std::size_t>(n - 1)];
    connect(view, &OptionView::clicked, this,
            [this, n] { core_.OnOptionClick(task_, variant_, n); });
    options_[static_cast<std::size_t>(n - 1)] = view;
  }
  MakeCommonControls(layout);
}

// Runs after the options are made, because the tab order is chained through them, and needs at
// least one option.
void TaskWindow::MakeCommonControls(const TaskLayout& layout) {
  label2_ = MakeLabel(this, QString(), {layout.label2.left, layout.label2.top, 3855, 735});
  label2_->setFont(WindowFont(18));
  SetVerdictColour(session::kDarkBlue);
  // A child hidden explicitly stays hidden when its window is shown, so the verdict and the button
  // wait for their setters.
  label2_->hide();

  command1_ = new PushButton(QStringLiteral("Далее"), this);
  command1_->setObjectName(QStringLiteral("Command1"));
  command1_->setFont(WindowFont(13.5, true, true));
  command1_->setGeometry(layout.command1.ToPixels());
  command1_->hide();
  connect(command1_, &QPushButton::clicked, this, [this] { core_.OnNextClick(task_, variant_); });

  for (int n = 1; n < optionCount_; ++n) {
    setTabOrder(option(n), option(n + 1));
  }
  // Tab goes through the options in order and then to "Далее", which Qt passes over while it is
  // hidden.
  setTabOrder(option(optionCount_), command1_);
}

void TaskWindow::Load() {
  // Width, height, top, left from the session record: an outer size, of which the classic
  // frame takes 120 x 510 twips, and the outer top left corner.
  const session::TestSession& s = core_.Session();
  if (computed_ != nullptr) {
    resize(computed_->clientWidth / kTwipsPerPixel, computed_->clientHeight / kTwipsPerPixel);
  } else {
    // An outer width of 8550, for example, gives (8550 - 120) / 15 = 562 pixels. A computed size
    // is already a client size, so no frame is taken from it above.
    resize((static_cast<int>(s.TaskWidth.Number()) - kFrameWidth) / kTwipsPerPixel,
           (static_cast<int>(s.TaskHeight.Number()) - kFrameHeight) / kTwipsPerPixel);
  }
  move(Pixels(s.TaskLeft), Pixels(s.TaskTop));
  option(1)->setFocus();
}

void TaskWindow::SetOptionBorder(int option, bool on) {
  // option() does not check its index, so numbers outside the window's options are ignored here:
  // option 4 does nothing on a page of three. The parameter hides the method of that name, hence
  // this->.
  if (option >= 1 && option <= optionCount_) {
    this->option(option)->setBorder(on);
  }
}

void TaskWindow::SetOptionEnabled(int option, bool on) {
  if (option >= 1 && option <= optionCount_) {
    this->option(option)->setEnabled(on);
  }
}

void TaskWindow::SetVerdictVisible(bool on) {
  label2_->setVisible(on);
}

void TaskWindow::SetVerdictText(const QString& text) {
  label2_->setText(text);
}

void TaskWindow::SetVerdictColour(session::Colour colour) {
  // Changes a copy of the label's present palette, so that its background colour is kept.
  QPalette palette = label2_->palette();
  palette.setColor(QPalette::WindowText, ToQColor(colour));
  label2_->setPalette(palette);
}

void TaskWindow::SetNextVisible(bool on) {
  command1_->setVisible(on);
  if (on) {
    command1_->setFocus();  // so the keyboard goes on with Enter or Space
  } else {
    // Qt gives no focus to a disabled widget, so option 1 has to be enabled before this call for
    // the keyboard to start there.
    option(1)->setFocus();
  }
}

}  // namespace forms
