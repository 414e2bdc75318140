/*
 * Lays out the sign-in form and turns two actions on it into calls to the core: a pick from the
 * variant list and a press of the start button. Texts move only on request, read and written by
 * field through FieldText and SetFieldText. An event filter on the text boxes and the combo box
 * lets Enter press the button from them and keeps the act of leaving the combo box from counting
 * as a pick.
 */
#include "RegistrationWindow.h"

#include <QKeyEvent>

#include "WindowStyle.h"

namespace forms {

RegistrationWindow::RegistrationWindow(session::SessionCore& core)
    : FormWindow(core, QStringLiteral("Form1")) {
  SetBackground(this, kRegistrationBack);
  QLabel* title = MakeLabel(this, QStringLiteral("Регистрация"), {2520, 120, 2895, 495});
  title->setFont(WindowFont(19.5));
  // Boxes are left, top, width and height in twips: these captions run from 360 to 2655, and the
  // inputs start at 3120.
  MakeLabel(this, QStringLiteral("Фамилия"), {360, 960, 2295, 495});
  MakeLabel(this, QStringLiteral("Имя"), {360, 1920, 2295, 495});
  MakeLabel(this, QStringLiteral("Класс"), {360, 2880, 2295, 495});
  MakeLabel(this, QStringLiteral("Вариант"), {360, 3720, 2295, 495});

  const auto textBox = [this](const Twips& box, const char* name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(box.ToPixels());
    edit->installEventFilter(this);
    return edit;
  };
  t1_ = textBox({3120, 960, 3255, 495}, "T1");
  t2_ = textBox({3120, 1800, 3255, 495}, "T2");
  t3_ = textBox({3120, 2880, 3255, 495}, "T3");
  t1_->setAccessibleName(QStringLiteral("Фамилия"));
  t2_->setAccessibleName(QStringLiteral("Имя"));
  t3_->setAccessibleName(QStringLiteral("Класс"));

  combo1_ = new QComboBox(this);
  combo1_->setObjectName(QStringLiteral("Combo1"));
  combo1_->setAccessibleName(QStringLiteral("Вариант"));
  combo1_->setEditable(true);
  combo1_->setInsertPolicy(QComboBox::NoInsert);  // typing never extends the list
  combo1_->setCompleter(nullptr);
  // The plan is read once, here, so the core must hold the test to be run before this window is
  // made.
  for (int variant : core.Plan().Variants()) {
    combo1_->addItem(QString::number(variant));
  }
  // Adding the first item to an empty combo box selects it; this undoes that, so no variant is
  // chosen for the pupil.
  combo1_->setCurrentIndex(-1);
  combo1_->setEditText(QString());
  combo1_->setGeometry(Twips{3120, 3720, 1335, 315}.ToPixels());
  combo1_->installEventFilter(this);
  combo1_->lineEdit()->installEventFilter(this);
  // Only a pick from the list, with the mouse or the keyboard, is a variant click.
  connect(combo1_, &QComboBox::activated, this, [this] {
    if (!leavingTypedText_) {
      core_.OnVariantClick();
    }
  });

  command1_ = new PushButton(QStringLiteral("Приступить к тесту"), this);
  command1_->setObjectName(QStringLiteral("Command1"));
  command1_->setGeometry(Twips{4920, 4320, 2055, 735}.ToPixels());
  // Outside a QDialog this flag alone does not make Enter press the button; eventFilter does that.
  command1_->setDefault(true);
  connect(command1_, &QPushButton::clicked, this, [this] { core_.OnStartClick(); });

  setTabOrder(t1_, t2_);
  setTabOrder(t2_, t3_);
  setTabOrder(t3_, combo1_);
  setTabOrder(combo1_, command1_);
  t1_->setFocus();
}

bool RegistrationWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == combo1_ || watched == combo1_->lineEdit()) && event->type() == QEvent::FocusOut) {
    // Leaving the box selects an item whose text was typed; that is no pick.
    leavingTypedText_ = true;
    // Delivered by hand so that the flag covers just this handling: an activated signal sent
    // meanwhile is dropped by the constructor's handler. Returning true then stops a second
    // delivery.
    watched->event(event);
    leavingTypedText_ = false;
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter on either keyboard, alone or with Shift or Ctrl.
    const Qt::KeyboardModifiers other =
        key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier | Qt::ControlModifier);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && other == Qt::NoModifier) {
      // Enter presses the default button; in the combo box it is no pick of a list item.
      command1_->click();
      return true;
    }
  }
  return FormWindow::eventFilter(watched, event);
}

// The combo box gives its text as it stands, so a typed text may name no variant in the list.
QString RegistrationWindow::FieldText(session::Field field) const {
  switch (field) {
    case session::Field::T1:
      return t1_->text();
    case session::Field::T2:
      return t2_->text();
    case session::Field::T3:
      return t3_->text();
    case session::Field::Combo1:
      return combo1_->currentText();
  }
  return {};
}

// Setting the combo box from code does not emit activated, so the core hears no variant click from
// here.
void RegistrationWindow::SetFieldText(session::Field field, const QString& text) {
  switch (field) {
    case session::Field::T1:
      t1_->setText(text);
      break;
    case session::Field::T2:
      t2_->setText(text);
      break;
    case session::Field::T3:
      t3_->setText(text);
      break;
    case session::Field::Combo1:
      if (text.isEmpty()) {
        combo1_->setCurrentIndex(-1);  // so the next Down picks "1" again; the list stays
      }
      combo1_->setEditText(text);
      break;
  }
}

}  // namespace forms
