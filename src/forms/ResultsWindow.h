#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <string>

#include "FormWindow.h"
#include "log/RecordSaver.h"

namespace forms {

// Formrez: the figures of the finished test; each activation also appends them to the log,
// on the saver's thread, so the window never waits on the file.
class ResultsWindow : public FormWindow {
 public:
  ResultsWindow(session::SessionCore& core, std::string programDir, resultlog::RecordSaver& saver,
                const resultlog::AppendOptions& logOptions);
  ~ResultsWindow() override;

  // Fills the six value labels, then queues the record; tells when it could not be saved.
  void Activate();

  QLabel* value(int index) const { return values_[static_cast<std::size_t>(index)]; }
  QPushButton* restart() const { return command1_; }
  // Records queued by this window whose outcome has not been shown yet.
  int pendingSaves() const { return pending_; }

 private:
  void Saved(const resultlog::AppendOutcome& outcome, const session::ResultFigures& figures);
  void SetWaitCursor(bool on);
  static void ShowValue(QLabel* label, const QString& text);

  std::string programDir_;
  resultlog::RecordSaver& saver_;
  const resultlog::AppendOptions& logOptions_;
  std::array<QLabel*, 6> values_{};  // Label5, 6, 7, 8, 10, 12
  QPushButton* command1_;
  QTimer slowSave_;  // a wait cursor only once saving takes long enough to notice
  int pending_ = 0;
  bool waitCursor_ = false;
};

// The text of the box that tells a failed save: why, where the record went, and the figures
// themselves, so that the teacher can copy them from the box.
QString FailedSaveMessage(const resultlog::AppendOutcome& outcome,
                          const session::ResultFigures& figures);

}  // namespace forms
