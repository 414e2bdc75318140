#include "QtWindowHost.h"

#include <QBackingStore>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>

#include "RegistrationWindow.h"
#include "ResultsWindow.h"
#include "TaskLayouts.h"
#include "TaskWindow.h"
#include "WindowStyle.h"

namespace forms {

using session::WindowId;

QtWindowHost::QtWindowHost(std::string programDir, std::function<void()> endProgram,
                           const content::TestFile* test)
    : programDir_(std::move(programDir)), endProgram_(std::move(endProgram)), test_(test) {
  if (!endProgram_) {
    endProgram_ = [] { QCoreApplication::exit(0); };
  }
}

QtWindowHost::~QtWindowHost() = default;

void QtWindowHost::FinishSaving() {
  saver_.Finish();
  // Delivers the outcomes the saver has posted to this thread.
  QCoreApplication::sendPostedEvents();
}

void QtWindowHost::Start() {
  ShowWindow(WindowId::Form1());
}

QWidget* QtWindowHost::Window(WindowId id) const {
  return windows_[static_cast<std::size_t>(id.index())].get();
}

RegistrationWindow* QtWindowHost::Registration() const {
  return static_cast<RegistrationWindow*>(Window(WindowId::Form1()));
}

TaskWindow* QtWindowHost::Task(int task, int variant) const {
  return static_cast<TaskWindow*>(Window(WindowId::Task(task, variant)));
}

ResultsWindow* QtWindowHost::Results() const {
  return static_cast<ResultsWindow*>(Window(WindowId::Formrez()));
}

QWidget* QtWindowHost::Notice() const {
  return notice_ != nullptr && notice_->isVisible() ? notice_.get() : nullptr;
}

QWidget* QtWindowHost::Create(WindowId id) {
  auto& slot = windows_[static_cast<std::size_t>(id.index())];
  if (slot) {
    return slot.get();
  }
  // Registration and results open where their design places their client area.
  const QRect designed(2055 / kTwipsPerPixel, 1455 / kTwipsPerPixel, kClientWidth / kTwipsPerPixel,
                       kClientHeight / kTwipsPerPixel);
  if (id.IsRegistration()) {
    auto window = std::make_unique<RegistrationWindow>(*core_);
    window->setGeometry(designed);
    // The first task window of the variant being chosen is made ready while the pupil types.
    QObject::connect(window->combo1(), &QComboBox::currentTextChanged, window.get(),
                     [this, form1 = window.get()](const QString& text) {
                       const int variant = text.trimmed().toInt();
                       if (core_->Plan().HasVariant(variant)) {
                         PrepareAfter(form1, WindowId::Task(1, variant));
                       }
                     });
    slot = std::move(window);
    core_->OnRegistrationLoad();
  } else if (id.IsResults()) {
    auto window = std::make_unique<ResultsWindow>(*core_, programDir_, saver_, logOptions_, test_);
    window->setGeometry(designed);
    slot = std::move(window);
  } else if (test_ != nullptr) {
    const content::GiftTask& task = test_->read.test.variants[VariantIndex(id.variant())]
                                        .tasks[static_cast<std::size_t>(id.task() - 1)];
    auto window = std::make_unique<TaskWindow>(*core_, FileLayout(id.task(), id.variant()), task);
    window->Load();
    slot = std::move(window);
  } else {
    auto window = std::make_unique<TaskWindow>(*core_, id.task(), id.variant());
    window->Load();
    slot = std::move(window);
  }
  return slot.get();
}

std::size_t QtWindowHost::VariantIndex(int variant) const {
  const auto& variants = test_->read.test.variants;
  for (std::size_t v = 0; v < variants.size(); ++v) {
    if (variants[v].number == variant) {
      return v;
    }
  }
  return 0;
}

const TaskLayout& QtWindowHost::FileLayout(int task, int variant) {
  if (fileLayouts_.empty()) {
    fileLayouts_ = ComputeTaskLayouts(test_->read.test);
  }
  const int tasks = test_->read.test.TaskCount();
  return fileLayouts_[VariantIndex(variant) * static_cast<std::size_t>(tasks) +
                      static_cast<std::size_t>(task - 1)];
}

TaskWindow* QtWindowHost::TaskOf(WindowId id) {
  return static_cast<TaskWindow*>(Create(id));
}

void QtWindowHost::ShowWindow(WindowId id) {
  if (ended_) {
    return;
  }
  QWidget* window = Create(id);
  window->show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    window->raise();  // the offscreen platform has no stacking
  }
  window->activateWindow();
  if (id.IsRegistration()) {
    Registration()->t1()->setFocus();  // the next pupil types the surname straight away
  }
  if (id.IsResults()) {
    Results()->Activate();  // each show makes it the program's active window
  }
  if (id.IsTask()) {
    PrepareAfter(window, id.task() < core_->Plan().taskCount
                             ? WindowId::Task(id.task() + 1, id.variant())
                             : WindowId::Formrez());
  }
}

void QtWindowHost::PrepareAfter(QWidget* shown, WindowId next) {
  // Well after the shown window's first frame, and long before a pupil has read it.
  constexpr int kAfterMs = 100;
  QTimer::singleShot(kAfterMs, shown, [this, next] {
    if (ended_) {
      return;
    }
    QWidget* window = Create(next);
    if (window->isVisible()) {
      return;
    }
    (void)window->winId();  // its window on the screen's side, made hidden
    // Drawn once onto a single pixel of the screen's scale: styled, laid out, and its text's
    // and formulas' glyphs and its buttons' bevels made, as the first paint would make them.
    QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(window->devicePixelRatioF());
    window->render(&canvas, QPoint(), QRegion(window->rect()));
  });
}

void QtWindowHost::HideWindow(WindowId id) {
  if (QWidget* window = Window(id)) {
    window->hide();
    // A hidden window keeps its controls but not its screen image; the next show repaints it.
    if (QBackingStore* store = window->backingStore()) {
      store->resize(QSize(1, 1));
    }
  }
}

void QtWindowHost::ShowMessage(const std::string& text) {
  QWidget* parent = nullptr;
  for (const auto& window : windows_) {
    if (window && window->isVisible()) {
      parent = window.get();
    }
  }
  ShowMessageBox(parent, Qs(text));
}

void QtWindowHost::EndProgram() {
  if (ended_) {
    return;
  }
  ended_ = true;
  for (const auto& window : windows_) {
    if (window) {
      window->hide();
      window->setEnabled(false);  // no further event reaches the core
    }
  }
  ResultsWindow* results = Results();
  if (results == nullptr || results->pendingSaves() == 0) {
    endProgram_();
    return;
  }
  // A record is still being saved (within its lock wait): a small window says so until it
  // ends, then a failure is told over it, then the program ends.
  notice_ = std::make_unique<SavingNotice>();
  notice_->show();
  results->FinishThenRun(notice_.get(), [this] {
    notice_->hide();
    endProgram_();
  });
}

std::string QtWindowHost::GetFieldText(session::Field field) {
  return Registration()->FieldText(field).toStdString();
}

void QtWindowHost::SetFieldText(session::Field field, const std::string& text) {
  Registration()->SetFieldText(field, Qs(text));
}

void QtWindowHost::SetOptionBorder(WindowId window, int option, bool on) {
  TaskOf(window)->SetOptionBorder(option, on);
}

void QtWindowHost::SetOptionEnabled(WindowId window, int option, bool on) {
  TaskOf(window)->SetOptionEnabled(option, on);
}

void QtWindowHost::SetVerdictVisible(WindowId window, bool on) {
  TaskOf(window)->SetVerdictVisible(on);
}

void QtWindowHost::SetVerdictText(WindowId window, const std::string& text) {
  TaskOf(window)->SetVerdictText(Qs(text));
}

void QtWindowHost::SetVerdictColour(WindowId window, session::Colour colour) {
  TaskOf(window)->SetVerdictColour(colour);
}

void QtWindowHost::SetNextVisible(WindowId window, bool on) {
  TaskOf(window)->SetNextVisible(on);
}

}  // namespace forms
