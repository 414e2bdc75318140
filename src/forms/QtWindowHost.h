#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "TaskLayouts.h"
#include "content/TestFile.h"
#include "log/RecordSaver.h"
#include "session/SessionCore.h"
#include "session/WindowHost.h"

namespace forms {

class RegistrationWindow;
class TaskWindow;
class ResultsWindow;
class SavingNotice;

// The window layer: owns the windows by id, creates each once (running its load step once),
// on its first show or while the window before it is up, and afterwards only hides and shows it.
// The task windows show the built-in test from its stored layouts, or a teacher's test file
// (which outlives the host) from layouts computed for it.
class QtWindowHost : public session::WindowHost {
 public:
  // endProgram runs when a window is closed; by default it quits the event loop.
  explicit QtWindowHost(std::string programDir, std::function<void()> endProgram = {},
                        const content::TestFile* test = nullptr);
  ~QtWindowHost() override;

  // Wires the core that the windows report to; call once, before Start.
  void Attach(session::SessionCore& core) { core_ = &core; }
  // Program start: creates Form1, runs its load, shows it.
  void Start();

  bool Ended() const { return ended_; }
  // Where and how the results window saves its records (tests point the spool elsewhere).
  resultlog::AppendOptions& LogOptions() { return logOptions_; }
  // Waits until every queued record is saved and its outcome shown.
  void FinishSaving();
  QWidget* Window(session::WindowId id) const;  // nullptr until created
  RegistrationWindow* Registration() const;
  TaskWindow* Task(int task, int variant) const;
  ResultsWindow* Results() const;
  // Up while the program ends with a record still being saved; nullptr otherwise.
  QWidget* Notice() const;

  void ShowWindow(session::WindowId window) override;
  void HideWindow(session::WindowId window) override;
  void ShowMessage(const std::string& text) override;
  void EndProgram() override;
  std::string GetFieldText(session::Field field) override;
  void SetFieldText(session::Field field, const std::string& text) override;
  void SetOptionBorder(session::WindowId window, int option, bool on) override;
  void SetOptionEnabled(session::WindowId window, int option, bool on) override;
  void SetVerdictVisible(session::WindowId window, bool on) override;
  void SetVerdictText(session::WindowId window, const std::string& text) override;
  void SetVerdictColour(session::WindowId window, session::Colour colour) override;
  void SetNextVisible(session::WindowId window, bool on) override;

 private:
  QWidget* Create(session::WindowId id);
  // Soon after `shown` is up: builds the window that may follow it, creates its hidden system
  // window and draws it once unseen (styles, glyphs, bevels), so that it appears at once when
  // the pupil moves on.
  void PrepareAfter(QWidget* shown, session::WindowId next);
  TaskWindow* TaskOf(session::WindowId id);
  // The layout of a task window of the test file, computed for the whole test at first use.
  const TaskLayout& FileLayout(int task, int variant);
  // Where a variant stands among the test file's variants.
  std::size_t VariantIndex(int variant) const;

  std::string programDir_;
  std::function<void()> endProgram_;
  session::SessionCore* core_ = nullptr;
  const content::TestFile* test_;
  std::vector<TaskLayout> fileLayouts_;  // by variant, then task
  std::array<std::unique_ptr<QWidget>, session::WindowId::kCount> windows_;
  resultlog::AppendOptions logOptions_;
  std::unique_ptr<SavingNotice> notice_;
  resultlog::RecordSaver saver_;  // after the windows, so it finishes before they go
  bool ended_ = false;
};

}  // namespace forms
