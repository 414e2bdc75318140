#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "FormWindow.h"

namespace forms {

// Form1: surname, first name, class and variant, and the start button. The variant list holds
// the variants of the test being run: "1" to "4" for the built-in one.
class RegistrationWindow : public FormWindow {
 public:
  explicit RegistrationWindow(session::SessionCore& core);

  QString FieldText(session::Field field) const;
  void SetFieldText(session::Field field, const QString& text);

  QLineEdit* t1() const { return t1_; }
  QLineEdit* t2() const { return t2_; }
  QLineEdit* t3() const { return t3_; }
  QComboBox* combo1() const { return combo1_; }
  QPushButton* command1() const { return command1_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window is the Qt parent of these widgets and deletes them.
  QLineEdit* t1_;
  QLineEdit* t2_;
  QLineEdit* t3_;
  QComboBox* combo1_;
  QPushButton* command1_;
  // Up just while a focus-out of the combo box is being handled.
  bool leavingTypedText_ = false;
};

}  // namespace forms
