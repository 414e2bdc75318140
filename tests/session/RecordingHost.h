/*
 * Stands in for the real windows, so that tests can drive the session code without a screen. Each
 * override first logs its call as text, then updates the plain maps, sets and flags that tests
 * inspect. The log answers questions of order, and the maps answer what a pupil would see at the
 * end. Tests clear the log between steps, which leaves the kept state as it was.
 */
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "session/WindowHost.h"

namespace session::testing {

// A WindowHost that keeps the state the calls produce and a log of the calls in order.
class RecordingHost : public WindowHost {
 public:
  // The defaults describe a task window before its first answer: no borders, all options enabled,
  // verdict and next button hidden.
  struct TaskLook {
    std::array<bool, kOptionCount> border{};
    std::array<bool, kOptionCount> enabled{true, true, true, true};
    bool verdictVisible = false;
    std::string verdictText;
    Colour verdictColour = kDarkBlue;
    bool nextVisible = false;

    // Verdict text and colour are left out, because a restart hides the verdict without resetting
    // either. A window used once and then restarted still counts as untouched.
    bool Untouched() const {
      for (int i = 0; i < kOptionCount; ++i) {
        if (border[i] || !enabled[i]) {
          return false;
        }
      }
      return !verdictVisible && !nextVisible;
    }
  };

  void ShowWindow(WindowId window) override {
    Log("ShowWindow " + window.Name());
    // Hiding a window removes it from visible but not from created, which therefore holds each
    // window ever shown.
    created.insert(window);
    visible.insert(window);
  }
  void HideWindow(WindowId window) override {
    Log("HideWindow " + window.Name());
    visible.erase(window);
  }
  void ShowMessage(const std::string& text) override {
    Log("ShowMessage " + text);
    messages.push_back(text);
  }
  void EndProgram() override {
    Log("EndProgram");
    // Only a flag is set, so the test goes on running and can inspect the state afterwards.
    ended = true;
  }
  std::string GetFieldText(Field field) override {
    Log("GetFieldText " + FieldName(field));
    return fields[field];
  }
  void SetFieldText(Field field, const std::string& text) override {
    Log("SetFieldText " + FieldName(field) + " '" + text + "'");
    fields[field] = text;
  }
  void SetOptionBorder(WindowId window, int option, bool on) override {
    Log("SetOptionBorder " + window.Name() + " " + std::to_string(option) + OnOff(on));
    // Options count from 1 and the array from 0, so option 4 is element 3. An option outside the
    // range makes at() throw instead of writing past the array.
    looks[window].border.at(option - 1) = on;
  }
  void SetOptionEnabled(WindowId window, int option, bool on) override {
    Log("SetOptionEnabled " + window.Name() + " " + std::to_string(option) + OnOff(on));
    looks[window].enabled.at(option - 1) = on;
  }
  void SetVerdictVisible(WindowId window, bool on) override {
    Log("SetVerdictVisible " + window.Name() + OnOff(on));
    looks[window].verdictVisible = on;
  }
  void SetVerdictText(WindowId window, const std::string& text) override {
    Log("SetVerdictText " + window.Name() + " " + text);
    looks[window].verdictText = text;
  }
  void SetVerdictColour(WindowId window, Colour colour) override {
    Log("SetVerdictColour " + window.Name() + " " + std::to_string(colour.ToLiteral()));
    looks[window].verdictColour = colour;
  }
  void SetNextVisible(WindowId window, bool on) override {
    Log("SetNextVisible " + window.Name() + OnOff(on));
    looks[window].nextVisible = on;
  }

  // Typing into a field, which reaches no entry point.
  void Type(Field field, const std::string& text) { fields[field] = text; }

  // A window that no call has reached gets a default look here, so it reads as untouched.
  TaskLook& Look(WindowId window) { return looks[window]; }

  std::set<WindowId> visible;
  std::set<WindowId> created;
  std::map<Field, std::string> fields;
  std::map<WindowId, TaskLook> looks;
  std::vector<std::string> messages;
  std::vector<std::string> calls;
  bool ended = false;

 private:
  static std::string FieldName(Field field) {
    switch (field) {
      case Field::T1:
        return "T1";
      case Field::T2:
        return "T2";
      case Field::T3:
        return "T3";
      case Field::Combo1:
        return "Combo1";
    }
    return "?";
  }
  static std::string OnOff(bool on) { return on ? " on" : " off"; }
  void Log(std::string call) { calls.push_back(std::move(call)); }
};

}  // namespace session::testing
