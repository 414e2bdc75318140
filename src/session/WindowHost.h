#pragma once

#include <string>

#include "Colour.h"
#include "WindowId.h"

namespace session {

// The text fields of Form1 that the core reads and clears.
enum class Field { T1, T2, T3, Combo1 };

// What the core may do to the windows; implemented by the window layer.
class WindowHost {
 public:
  virtual ~WindowHost() = default;

  // Creates the window (running its load step) on first use; makes it visible and active.
  virtual void ShowWindow(WindowId window) = 0;
  virtual void HideWindow(WindowId window) = 0;
  // Modal box with the text and one OK button; returns when dismissed.
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void EndProgram() = 0;

  virtual std::string GetFieldText(Field field) = 0;
  virtual void SetFieldText(Field field, const std::string& text) = 0;

  // option is 1..4 on a task window
  virtual void SetOptionBorder(WindowId window, int option, bool on) = 0;
  virtual void SetOptionEnabled(WindowId window, int option, bool on) = 0;
  virtual void SetVerdictVisible(WindowId window, bool on) = 0;
  virtual void SetVerdictText(WindowId window, const std::string& text) = 0;
  virtual void SetVerdictColour(WindowId window, Colour colour) = 0;
  virtual void SetNextVisible(WindowId window, bool on) = 0;
};

}  // namespace session
