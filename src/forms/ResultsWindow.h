#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <functional>
#include <string>

#include "FormWindow.h"
#include "content/TestFile.h"
#include "log/RecordSaver.h"
#include "record/Details.h"

namespace forms {

// Formrez: the figures of the finished test; each activation also appends them to the log,
// on the saver's thread, so the window never freezes on the file. "заново" waits until the
// record is kept or spooled, so a failure is told over this pupil's own results. A teacher's
// test file's records go to its own results file, its details naming the test.
class ResultsWindow : public FormWindow {
 public:
  ResultsWindow(session::SessionCore& core, std::string programDir, resultlog::RecordSaver& saver,
                const resultlog::AppendOptions& logOptions,
                const content::TestFile* test = nullptr);
  ~ResultsWindow() override;

  // Fills the six value labels, then queues the record; tells when it could not be saved.
  void Activate();

  QLabel* value(int index) const { return values_[static_cast<std::size_t>(index)]; }
  QPushButton* restart() const { return command1_; }
  // Records queued by this window whose outcome has not been shown yet.
  int pendingSaves() const { return pending_; }
  // "Результат сохраняется…", shown once a save takes long enough to notice.
  QLabel* savingNote() const { return status_; }
  // Once the program is ending: failures are shown over `parent`, and `done` runs when no
  // save is pending any more.
  void FinishThenRun(QWidget* parent, std::function<void()> done);

 private:
  void Saved(const resultlog::AppendOutcome& outcome, const session::ResultFigures& figures);
  void SetWaitCursor(bool on);
  void ShowSaving(bool on);
  static void ShowValue(QLabel* label, const QString& text);

  std::string programDir_;
  resultlog::RecordSaver& saver_;
  const resultlog::AppendOptions& logOptions_;
  std::string resultsStem_;          // empty for the built-in test
  record::TestSource source_;        // all empty for the built-in test
  std::array<QLabel*, 6> values_{};  // Label5, 6, 7, 8, 10, 12
  QPushButton* command1_;
  QLabel* status_;
  QTimer slowSave_;  // a wait cursor only once saving takes long enough to notice
  int pending_ = 0;
  bool waitCursor_ = false;
  bool restartRequested_ = false;
  QWidget* messageParent_ = nullptr;
  std::function<void()> whenSaved_;
};

// The small window that says a result is still being saved while the program ends.
class SavingNotice : public QWidget {
 public:
  SavingNotice();

 protected:
  void closeEvent(QCloseEvent* event) override;  // it goes by itself once the save ends
};

// The text broken into lines no wider than `room`: at spaces and after hyphens first, within a
// word only where a part is still too long; nothing is added to the text or dropped from it but
// the spaces at a break.
QStringList BreakIntoLines(const QString& text, const QFontMetrics& metrics, int room);

// The text of the box that tells a failed save: why, where the record went, and the figures
// themselves, so that the teacher can copy them from the box.
QString FailedSaveMessage(const resultlog::AppendOutcome& outcome,
                          const session::ResultFigures& figures);

}  // namespace forms
