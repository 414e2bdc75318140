#pragma once

#include <QComboBox>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "ClassSheet.h"
#include "Exports.h"
#include "JournalModel.h"
#include "journal/Analysis.h"
#include "journal/Lessons.h"
#include "journal/Sources.h"

class QAction;
class QMenu;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QVBoxLayout;

namespace journalapp {

class AttemptWindow;
class TestEditor;
class SummaryView;
class TaskTable;

// The journal's window: a results file as a table with a filter, sums and a chart, the tasks'
// analysis beside it; the exports of Exports.h and printing. Follows the file while pupils
// finish.
class JournalWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit JournalWindow(QWidget* parent = nullptr);
  ~JournalWindow() override;

  // Opens a results file; a file that cannot be read is told in the window.
  void OpenFile(const QString& path);
  // Opens several results files or folders (each searched for results files, as
  // journal::FindResultsFiles) as one class; one file found is opened as OpenFile does.
  void OpenFiles(const QStringList& inputs);
  // Adds more files or folders to those open ("Добавить…", "Добавить папку…").
  void AddFiles(const QStringList& inputs);
  // The files open, when several are merged; empty with one.
  const QStringList& files() const { return files_; }
  // Reads the open file again when it changed on disk.
  void Reload();
  // Writes the export of the rows shown in the format of a command-line option ("--csv"), never
  // over a results file; false when refused or failed, after telling why.
  bool Export(std::string_view option, const QString& path);
  // Gathers the tests a drop box keeps in files of their own into the results file open; says
  // how it went.
  QString Gather();
  // "Новый учебный год…": what the teacher is asked first, naming the files and the names they
  // take; `ok` false when the year cannot begin (the text then says why).
  QString NewYearQuestion(bool* ok = nullptr) const;
  // Renames rez.txt and rez.jsonl to the last school year's names (journal::Rollover), then
  // shows the new rez.txt, still to come, with the archive first under "Недавние"; says how it
  // went.
  QString StartNewYear();
  // Publishes the teacher's test `giftPath` for the class as `outPath` (".mtest"), as
  // journal::PublishTest; says where it went in the saved bar, or why not in a box.
  bool Publish(const QString& outPath, const QString& giftPath);
  // Who of the class list in a file has no record in the class and the lesson chosen, as the
  // teacher is told; `problem` says whether the file could not be read as a class list.
  QString NotYetTaken(const QString& listPath, bool* problem = nullptr) const;

  // Prints the teacher's test file `testPath` to the PDF `pdfPath`, never over the test or a
  // results file; false when the test has errors or the PDF was refused or failed, after
  // telling why in a box over the window.
  bool SaveTestPdf(const QString& testPath, const QString& pdfPath);

  // Opens the attempt of a row of the table in a window of its own; null for no row.
  AttemptWindow* OpenAttempt(int row);
  // "Тест…": the test editor in a window of its own, with a test file or a new test.
  TestEditor* OpenTestEditor(const QString& testPath = {});

  QString path() const { return path_; }
  // The files opened before, the latest first.
  static QStringList RecentFiles();
  // Where an export is offered: the teacher's documents, named by the class and the day.
  QString ExportPath(const QString& extension, const QString& nameEnd = {}) const;
  JournalModel* model() const { return model_; }
  QTableView* table() const { return table_; }
  // The tasks' analysis; a click on a row opens who chose each option (TaskChoosers).
  TaskTable* tasks() const { return tasks_; }
  // The attempts with no record in the results file: the line that counts them, with its link
  // that shows or hides the list of them.
  QLabel* unpairedLine() const { return lostLine_; }
  QLabel* unpairedAttempts() const { return lost_; }
  QComboBox* classFilter() const { return classes_; }
  QComboBox* variantFilter() const { return variants_; }
  QComboBox* attemptsFilter() const { return attempts_; }
  QLineEdit* search() const { return search_; }
  QComboBox* lessonFilter() const { return lessons_; }
  QAction* gatherAction() const { return gather_; }
  QAction* newYearAction() const { return newYear_; }
  QSpinBox* lessonGap() const { return gap_; }
  QLabel* message() const { return message_; }
  QLabel* notice() const { return notice_; }
  // Where the last export went, with the button that opens its folder; hidden until one did.
  QLabel* savedNote() const { return saved_; }
  QPushButton* openFolderButton() const { return openFolder_; }
  // Why the last export failed, in a box that leaves the window as it was; null until one did.
  QMessageBox* exportError() const { return exportError_; }
  bool showingTable() const { return pages_->currentIndex() == 1; }
  QTabWidget* views() const { return views_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The window's parts, each made once by the constructor, then what each is connected to.
  void MakeToolbar();
  void MakeMenu(QToolBar* tools);  // every action, those of low priority there only
  void AddPrintAction(QToolBar* tools, const ExportFormat& sheet);
  void MakeFilterBar(QWidget* central, QVBoxLayout* layout);  // the filters and the lessons
  QWidget* MakeRecordsPage(QWidget* parent);                  // the table and the summary
  QWidget* MakeTasksPage(QWidget* parent);
  void ConnectFilters();
  void ConnectModel();
  void FollowFile();      // the file watched, and polled on shares that do not tell
  int HeaderPad() const;  // room around a header's title, as the columns are sized
  // Widens the column sorted by to hold its title beside the sort arrow; the one before
  // narrows back.
  void MakeRoomForSortArrow();
  // The summary beside the table where the window is wide enough, else under it.
  void FitSplit(int windowWidth);
  // Where a line that is no record spans its row from the surname on.
  void SpanNotes();

  void ApplyFilter();
  // The rows of the lesson or the day chosen, with those whose attempts just arrived; the rows
  // shown stay.
  void FollowChosenLesson();
  journal::Filter ChosenFilter() const;  // as the filter bar and the lesson box say
  void RefreshClasses();
  void RefreshSummary();
  void RefreshTasks();
  // The title names the file and, for a teacher's test file's results, the test.
  void RefreshTitle();
  void NameGatherAction();  // "Собрать в <the file open>"
  // Who chose each option of a row's task, `option` the one clicked (0: none).
  void ShowChoosers(int row, int option);
  void RefreshLessons();
  static int LessonGapMinutes();
  static constexpr int kAllLessons = -1;
  static constexpr int kToday = -2;
  void ShowMessage(const QString& text);
  void RefreshNotice();
  void MakeSavedBar(QWidget* central, QVBoxLayout* layout);
  // Tells of an export that failed, over the window, which keeps what it shows.
  void ShowExportError(const QString& text);

  void RefreshRecentMenu();
  bool Export(const ExportFormat& format, const QString& path);
  // Writes an export of the open file, never over a results file; false when refused or failed,
  // after telling why.
  bool WriteExport(const QString& path, const std::string& bytes);
  // Asks where to save the export, offering ExportPath's name.
  void ExportAs(const ExportFormat& format);
  // "Печать теста…": asks for a test file, then prints it, or saves it as PDF without a printer.
  void PrintTestFile();
  // Asks for a class list and tells who of it has no record yet, as NotYetTaken.
  void ShowNotYetTaken();
  // Asks NewYearQuestion, then StartNewYear.
  void AskNewYear();
  // Asks for a test file and where to publish it ("<имя>.mtest" beside it offered), then
  // Publish.
  void PublishForClass();
  SheetContent Sheet() const;

  JournalModel* model_;
  QStackedWidget* pages_;
  QSplitter* split_;
  QLabel* message_;
  QLabel* notice_;
  QWidget* savedBar_;
  QLabel* saved_;
  QPushButton* openFolder_;
  QString savedFolder_;
  QMessageBox* exportError_ = nullptr;
  QMenu* recentMenu_;
  QString fileNotice_;            // what last happened to the file, until more records arrive
  std::ptrdiff_t topEntry_ = -1;  // the entry at the top of the table while rows move
  QTableView* table_;
  struct Widened {
    int column = -1;
    int width = 0;  // as widened
    int by = 0;
  } widened_;     // the column widened for its sort arrow
  QTimer spans_;  // the notes' spans laid once after the rows change
  QTabWidget* views_;
  TaskTable* tasks_;
  // The tasks' sums of the attempts shown, kept as more arrive while the model's shown
  // generation stays; with a filter, which attempts are in them.
  std::optional<journal::TaskAnalysis> taskSums_;
  std::uint64_t taskSumsOf_ = 0;
  std::vector<bool> summed_;
  // Brings taskSums_ up to the attempts shown: those that arrived added, or all summed afresh.
  void SumTasks();
  QLabel* tasksNote_;
  QLabel* lostLine_;
  QScrollArea* lostList_;
  QLabel* lost_;  // the attempts with no record
  bool showLost_ = false;
  std::vector<QAction*> attemptsExports_;             // the exports made from the attempts file
  std::pair<qint64, QDateTime> detailsSeen_{-2, {}};  // the attempts file when last read
  SummaryView* summary_;
  QLabel* totals_;
  QComboBox* classes_;
  QComboBox* variants_;
  QComboBox* attempts_;
  QLineEdit* search_;
  QLabel* lessonLabel_;
  QComboBox* lessons_;
  QSpinBox* gap_;
  // The lessons of the model's attempts, kept as more arrive, of the attempts generation.
  journal::LessonsKept lessonList_;
  std::uint64_t lessonsOf_ = 0;
  // The lesson offered at `k` in the box, the latest first; null for none.
  const journal::Lesson* LessonAt(int k) const;
  QFileSystemWatcher watcher_;
  QTimer poll_;  // shares do not always report changes
  QString path_;
  // Several files merged: what each adds is merged on after the rest; a file that changed
  // otherwise is read whole and the class merged again.
  QStringList files_;
  std::vector<journal::SourceFile> sources_;
  journal::Merger merger_;
  std::vector<std::tuple<qint64, QDateTime, qint64, QDateTime, std::string>> seen_;
  void OpenMerged(const QStringList& files);
  void ReloadMerged();
  // What file `i` added (read on already) put after the rows; false when the class is to be
  // merged again instead.
  bool MergeOn(std::size_t i, std::size_t fromEntry, std::size_t fromAttempt);
  void ShowMerged();  // the files as read so far, merged into the table
  QString MergedNotice() const;
  QStringList MergedNames() const;  // the files' names as the "Файл" column shows them
  bool searchCutShort_ = false;     // the folders opened were not all looked through
  std::set<std::size_t> replaced_;  // files shortened or replaced since the last records came
  // The attempts of the files read without them, on a thread of its own so that the rows show
  // first; merged in when read. The files are left as they are meanwhile: a change waits.
  void ReadAttemptsApart();
  void AttemptsRead(std::vector<std::size_t> files, std::vector<journal::SourceAttempts> read);
  void StopReadingAttempts();
  std::thread attemptsReader_;
  bool reloadWaits_ = false;              // a change came while the attempts were being read
  std::uint64_t attemptsGeneration_ = 0;  // which reading the attempts read are of
  qint64 size_ = -2;  // the results file's, as last read; -1 when missing, -2 before
  std::optional<std::string> ownSeen_;  // the names of the tests in own files, as last read
  std::size_t ownTests_ = 0;
  std::size_t ownUnreadable_ = 0;
  std::size_t ownInvalid_ = 0;
  QString warning_;            // about what stands in the results file's place
  std::size_t fileBytes_ = 0;  // of the results file itself, within the document
  QAction* gather_;
  QAction* newYear_;
  QDateTime modified_;
};

}  // namespace journalapp
