#include "WindowStyle.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <map>
#include <vector>

#include "ui/WindowFonts.h"

namespace forms {

void SetBackground(QWidget* widget, const QColor& colour) {
  // One palette per colour, shared by every widget of that colour.
  static std::map<QRgb, QPalette> palettes;
  auto found = palettes.find(colour.rgb());
  if (found == palettes.end()) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, colour);
    found = palettes.emplace(colour.rgb(), palette).first;
  }
  widget->setPalette(found->second);
  widget->setAutoFillBackground(true);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, const Twips& box) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);
  label->setFocusPolicy(Qt::NoFocus);
  label->setGeometry(box.ToPixels());
  SetBackground(label, kLabelBack);
  return label;
}

void PushButton::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
    event->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

void PushButton::setFocusCue(bool on) {
  if (focusCue_ != on) {
    focusCue_ = on;
    update();
  }
}

namespace {

// One stored palette for each distinct set of colours: styles key their cached pictures by the
// palette's identity, and every widget's resolved palette is a copy of its own.
const QPalette& SharedPalette(const QPalette& palette) {
  static std::vector<QPalette> palettes;
  for (const QPalette& known : palettes) {
    if (known == palette) {
      return known;
    }
  }
  palettes.push_back(palette);
  return palettes.back();
}

}  // namespace

void PushButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // The window's keyboard cues decide, not the style's own rule (some draw focus always).
  if (!focusCue_) {
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange);
  } else if (option.state & QStyle::State_HasFocus) {
    option.state |= QStyle::State_KeyboardFocusChange;
  }
  option.palette = SharedPalette(option.palette);
  painter.drawControl(QStyle::CE_PushButton, option);
}

void SetUpApplication() {
  QApplication::setApplicationName(kProgramTitle);
  QString style = QStringLiteral("Fusion");
#ifdef _WIN32
  // On the Windows desktop, buttons and the combo box look as Windows users expect.
  if (QGuiApplication::platformName() == QLatin1String("windows") &&
      QStyleFactory::keys().contains(QStringLiteral("windowsvista"), Qt::CaseInsensitive)) {
    style = QStringLiteral("windowsvista");
  }
#endif
  QApplication::setStyle(QStyleFactory::create(style));
  QApplication::setFont(DialogFont());
  QApplication::setQuitOnLastWindowClosed(false);
}

void ShowMessageBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kProgramTitle, text, QMessageBox::Ok, parent);
  // Without an icon the box keeps no indent for one: the text starts at its margin.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    for (int i = grid->count() - 1; i >= 0; --i) {
      if (grid->itemAt(i)->spacerItem() != nullptr) {
        delete grid->takeAt(i);
      }
    }
    grid->setHorizontalSpacing(0);
    grid->setColumnStretch(1, 1);  // the text's column takes any width the buttons need
  }
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace forms
