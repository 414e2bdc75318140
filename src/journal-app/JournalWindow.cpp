/*
 * Builds the journal's main window and keeps it in step with results files that grow while it is
 * open. One file is followed through Reload, several through ReloadMerged; both hand appended text
 * to the model where they can and otherwise replace its document. The model's signals then refresh
 * lessons, summary, task analysis, notices and column widths, while the filter widgets send a
 * journal::Filter the other way. A merged class's attempts are read on a thread that uses sources_
 * in place, so reloading waits for it. Exports and printing start from a SheetContent snapshot of
 * what is shown.
 */
#include "JournalWindow.h"

#include "AttemptWindow.h"
#include "CellDelegate.h"
#include "ClassSheet.h"
#include "PrintedTest.h"
#include "SummaryView.h"
#include "TaskChoosers.h"
#include "TaskTable.h"
#include "TestEditor.h"

#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "content/TestFile.h"
#include "journal/ClassList.h"
#include "journal/Collation.h"
#include "journal/Details.h"
#include "journal/Export.h"
#include "journal/Gather.h"
#include "journal/Publish.h"
#include "journal/Rollover.h"
#include "record/Folder.h"
#include "ui/Strings.h"

namespace journalapp {

namespace {

using ui::Qs;

// A results file's name as the window names it: "rez.txt", "Алгебра 7.txt".
QString FileName(const QString& path) {
  // Before any file is open the labels still need a name to speak of, and the default stands in.
  return path.isEmpty() ? QStringLiteral("rez.txt") : QFileInfo(path).fileName();
}

}  // namespace

// The order of the steps matters. The widgets are made and filled before ConnectFilters, so
// filling them applies no filter, and ConnectModel measures with table_, which MakeRecordsPage
// creates.
JournalWindow::JournalWindow(QWidget* parent)
    : QMainWindow(parent), model_(new JournalModel(this)) {
  setWindowTitle(QStringLiteral("Журнал результатов"));
  setAcceptDrops(true);
  // As large as the table and the summary need, never larger than the screen's free area.
  const QRect screen = this->screen()->availableGeometry();
  // On a free area of 1024 by 768 this gives 1000 by 700; on 800 by 600 it gives 776 by 552,
  // leaving room for the window's frame.
  resize(std::min(1000, screen.width() - 24), std::min(700, screen.height() - 48));

  MakeToolbar();
  // The menu is made from the toolbar's actions, so the toolbar has to be complete by now.
  MakeMenu(findChild<QToolBar*>());
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  MakeFilterBar(central, layout);
  // What happened to the file, or why no row shows: said above the table, never a bare grid.
  notice_ = new QLabel(central);
  notice_->setObjectName(QStringLiteral("Notice"));
  notice_->setWordWrap(true);
  notice_->setAccessibleName(QStringLiteral("Сообщение о файле"));
  notice_->setStyleSheet(
      QStringLiteral("QLabel { background: #fff3c4; border: 1px solid #d9b64a; padding: 4px; }"));
  notice_->hide();
  layout->addWidget(notice_);
  MakeSavedBar(central, layout);

  // A message in place of the table when the file cannot be shown; else the records and, on a
  // tab beside them, how the tests' tasks were answered.
  pages_ = new QStackedWidget(central);
  message_ = new QLabel(pages_);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignCenter);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message_->setAccessibleName(QStringLiteral("Сообщение"));
  // The pages are used by number elsewhere: the message must stay page 0 and the tabs page 1.
  pages_->addWidget(message_);
  QWidget* records = MakeRecordsPage(pages_);
  views_ = new QTabWidget(pages_);
  views_->addTab(records, QStringLiteral("&Записи"));
  views_->addTab(MakeTasksPage(views_), QStringLiteral("Р&азбор заданий"));
  pages_->addWidget(views_);
  layout->addWidget(pages_, 1);
  setCentralWidget(central);
  setTabOrder(classes_, variants_);
  setTabOrder(variants_, attempts_);
  setTabOrder(attempts_, search_);
  setTabOrder(search_, table_);

  ConnectFilters();
  ConnectModel();
  FollowFile();
  // Puts the entry for all classes into the list even while no file is open.
  RefreshClasses();
}

// Creates the actions in the order MakeMenu later copies. Low priority here means that an action
// ends up in the menu only.
void JournalWindow::MakeToolbar() {
  QToolBar* tools = addToolBar(QStringLiteral("Файл"));
  tools->setMovable(false);
  // One file or several (a computer's each) at once; a folder by the action after.
  QAction* open = tools->addAction(QStringLiteral("Открыть…"), this, [this] {
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Открыть файлы результатов"), QFileInfo(path_).absolutePath(),
        QStringLiteral("Файлы результатов (*.txt);;Все файлы (*)"));
    if (!chosen.isEmpty()) {
      OpenFiles(chosen);
    }
  });
  open->setShortcut(QKeySequence::Open);
  QAction* folder = tools->addAction(QStringLiteral("Открыть папку…"), this, [this] {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Открыть папку с результатами"), QFileInfo(path_).absolutePath());
    if (!chosen.isEmpty()) {
      // A folder goes through OpenFiles like any list of files, which searches it for results
      // files.
      OpenFiles({chosen});
    }
  });
  folder->setToolTip(QStringLiteral(
      "Все файлы результатов в папке и в папках внутри неё (флешка с папкой на каждый "
      "компьютер) одним классом"));
  folder->setPriority(QAction::LowPriority);
  QAction* add = tools->addAction(QStringLiteral("Добавить…"), this, [this] {
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Добавить файлы результатов"), QFileInfo(path_).absolutePath(),
        QStringLiteral("Файлы результатов (*.txt);;Все файлы (*)"));
    if (!chosen.isEmpty()) {
      AddFiles(chosen);
    }
  });
  add->setToolTip(QStringLiteral("Добавить к открытым файлам результаты других компьютеров"));
  add->setPriority(QAction::LowPriority);
  // A folder added as "Открыть папку…" opens one: every results file in it and below it.
  QAction* addFolder = tools->addAction(QStringLiteral("Добавить папку…"), this, [this] {
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Добавить папку с результатами"), QFileInfo(path_).absolutePath());
    if (!chosen.isEmpty()) {
      AddFiles({chosen});
    }
  });
  addFolder->setToolTip(QStringLiteral(
      "Добавить к открытым файлам все файлы результатов в папке и в папках внутри неё"));
  addFolder->setPriority(QAction::LowPriority);
  recentMenu_ = new QMenu(this);
  QAction* recent = tools->addAction(QStringLiteral("Недавние"));
  recent->setMenu(recentMenu_);
  recent->setPriority(QAction::LowPriority);
  RefreshRecentMenu();
  tools->addSeparator();
  tools->addAction(QStringLiteral("Кто не прошёл…"), this, [this] { ShowNotYetTaken(); });
  // Shown while a drop box holds tests in files of their own beside the results file; named
  // by it when one is open.
  gather_ = tools->addAction(QString(), this,
                             [this] { QMessageBox::information(this, windowTitle(), Gather()); });
  NameGatherAction();
  // Reload shows it once tests kept in separate files are found beside the results file.
  gather_->setVisible(false);
  newYear_ = tools->addAction(QStringLiteral("Новый учебный год…"), this, [this] { AskNewYear(); });
  newYear_->setToolTip(QStringLiteral(
      "Переименовать rez.txt и rez.jsonl в архив прошлого учебного года и начать новый файл"));
  // The exports, in their places on the toolbar; printing stands before the sheet's.
  std::vector<const ExportFormat*> exports;
  // The actions made below keep pointers to these formats for as long as the window lives, so the
  // list has to outlive it.
  for (const ExportFormat& format : ExportFormats()) {
    exports.push_back(&format);
  }
  // Stable, so formats with the same place keep the order of the list itself.
  std::stable_sort(exports.begin(), exports.end(),
                   [](const auto* a, const auto* b) { return a->toolbarPlace < b->toolbarPlace; });
  tools->addSeparator();
  for (const ExportFormat* format : exports) {
    if (format->printable) {
      AddPrintAction(tools, *format);
    }
    QAction* action = tools->addAction(QString::fromUtf8(format->action), this,
                                       [this, format] { ExportAs(*format); });
    if (format->shortcut != QKeySequence::UnknownKey) {
      action->setShortcut(format->shortcut);
    }
    // A format with a short text stays on the toolbar under that text; one without goes to the
    // menu only.
    if (format->toolbarText != nullptr) {
      action->setIconText(QString::fromUtf8(format->toolbarText));
    } else {
      action->setPriority(QAction::LowPriority);
    }
    // Gathered so that RefreshTasks can show or hide them all as attempts come and go.
    if (format->fromAttempts) {
      action->setVisible(false);  // once there are attempts to analyse
      attemptsExports_.push_back(action);
    }
  }
  QAction* publish = tools->addAction(QStringLiteral("Опубликовать для класса…"), this,
                                      [this] { PublishForClass(); });
  publish->setToolTip(QStringLiteral(
      "Записать свой тест (.gift) файлом .mtest, в котором не видно верных ответов"));
  publish->setPriority(QAction::LowPriority);
  // A teacher's test on paper: in the menu only.
  QAction* printTest =
      tools->addAction(QStringLiteral("Печать теста…"), this, [this] { PrintTestFile(); });
  printTest->setPriority(QAction::LowPriority);
}

void JournalWindow::MakeMenu(QToolBar* tools) {
  // Every action of the toolbar, in its order, under "Файл"; those of low priority only there,
  // so that the toolbar keeps the main ones in sight at a large scale on a small screen.
  QMenu* file = menuBar()->addMenu(QStringLiteral("&Файл"));
  // The loop runs over a copy of the list, so taking actions off the toolbar does not disturb it.
  // A removed action still exists and keeps working from the menu.
  for (QAction* action : tools->actions()) {
    file->addAction(action);
    if (action->priority() == QAction::LowPriority) {
      tools->removeAction(action);
    }
  }
  file->addSeparator();
  file->addAction(QStringLiteral("Тест…"), this, [this] { OpenTestEditor(); })
      ->setToolTip(QStringLiteral("Написать или исправить тест и увидеть его задания, как ученик"));
}

// Without a path, or when the file cannot be opened, the editor starts from the empty template, so
// a window always appears and is returned.
TestEditor* JournalWindow::OpenTestEditor(const QString& testPath) {
  auto* editor = new TestEditor(path_);
  if (testPath.isEmpty()) {
    editor->NewTest(journal::EmptyTestTemplate());
  } else if (!editor->OpenFile(testPath)) {
    editor->NewTest(journal::EmptyTestTemplate());
  }
  editor->show();
  return editor;
}

// The lambda holds the format by reference, so it must outlive the action. With no printer
// installed the same sheet is offered as a PDF through the ordinary export.
void JournalWindow::AddPrintAction(QToolBar* tools, const ExportFormat& sheet) {
  QAction* print = tools->addAction(QStringLiteral("Печать…"), this, [this, &sheet] {
    if (QPrinterInfo::availablePrinters().isEmpty()) {
      if (QMessageBox::question(this, windowTitle(),
                                QStringLiteral("Принтер не установлен. Сохранить лист в PDF?")) ==
          QMessageBox::Yes) {
        ExportAs(sheet);
      }
      return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) {
      // The sheet is collected after the dialog has closed. The dialog runs an event loop in which
      // the file may be reloaded, and a sheet taken earlier would point at a document since
      // replaced.
      PrintClassSheet(Sheet(), printer);
    }
  });
  print->setShortcut(QKeySequence::Print);
}

// Every choice carries its value as item data, which ChosenFilter reads back; the visible texts
// can change without touching the filter.
void JournalWindow::MakeFilterBar(QWidget* central, QVBoxLayout* layout) {
  auto* filters = new QHBoxLayout;
  auto* classLabel = new QLabel(QStringLiteral("&Класс:"), central);
  classes_ = new QComboBox(central);
  classes_->setAccessibleName(QStringLiteral("Класс"));
  classLabel->setBuddy(classes_);
  auto* variantLabel = new QLabel(QStringLiteral("&Вариант:"), central);
  variants_ = new QComboBox(central);
  variants_->setAccessibleName(QStringLiteral("Вариант"));
  // The value 0 stands for no choice of variant; the numbers 1 to 4 are passed on as they are.
  variants_->addItem(QStringLiteral("все варианты"), 0);
  for (int v = 1; v <= 4; ++v) {
    variants_->addItem(QString::number(v), v);
  }
  variantLabel->setBuddy(variants_);
  auto* attemptsLabel = new QLabel(QStringLiteral("П&опытки:"), central);
  attempts_ = new QComboBox(central);
  attempts_->setAccessibleName(QStringLiteral("Попытки"));
  attempts_->addItem(QStringLiteral("все"), static_cast<int>(journal::Attempts::All));
  attempts_->addItem(QStringLiteral("первая"), static_cast<int>(journal::Attempts::First));
  attempts_->addItem(QStringLiteral("последняя"), static_cast<int>(journal::Attempts::Last));
  attempts_->addItem(QStringLiteral("лучшая"), static_cast<int>(journal::Attempts::Best));
  attemptsLabel->setBuddy(attempts_);
  auto* searchLabel = new QLabel(QStringLiteral("&Поиск:"), central);
  search_ = new QLineEdit(central);
  search_->setPlaceholderText(QStringLiteral("фамилия или имя"));
  search_->setAccessibleName(QStringLiteral("Поиск по фамилии и имени"));
  search_->setClearButtonEnabled(true);
  searchLabel->setBuddy(search_);
  for (QWidget* w : std::initializer_list<QWidget*>{classLabel, classes_, variantLabel, variants_,
                                                    attemptsLabel, attempts_, searchLabel}) {
    filters->addWidget(w);
  }
  filters->addWidget(search_, 1);
  // The lessons the attempts file tells of; shown once there is one.
  lessonLabel_ = new QLabel(QStringLiteral("&Урок:"), central);
  lessons_ = new QComboBox(central);
  lessons_->setAccessibleName(QStringLiteral("Урок"));
  lessons_->setSizeAdjustPolicy(QComboBox::AdjustToContents);  // a lesson's whole title
  lessons_->setToolTip(QStringLiteral("Попытки одного урока или сегодняшние"));
  lessonLabel_->setBuddy(lessons_);
  // How long a break starts a new lesson: kept for the next time the journal opens.
  gap_ = new QSpinBox(central);
  gap_->setRange(5, 240);
  gap_->setSingleStep(5);
  // Set before ConnectFilters connects the box, so showing the stored value does not write it back
  // or regroup the lessons.
  gap_->setValue(LessonGapMinutes());
  gap_->setPrefix(QStringLiteral("новый урок после перерыва "));
  gap_->setSuffix(QStringLiteral(" мин"));
  gap_->setAccessibleName(QStringLiteral("Перерыв между уроками, минут"));
  auto* lessonRow = new QHBoxLayout;
  lessonRow->addWidget(lessonLabel_);
  lessonRow->addWidget(lessons_);
  lessonRow->addWidget(gap_);
  lessonRow->addStretch(1);
  // RefreshLessons shows the three together once the model has attempts.
  lessonLabel_->hide();
  lessons_->hide();
  gap_->hide();
  layout->addLayout(filters);
  layout->addLayout(lessonRow);
}

// The bar is filled by whichever export succeeded last; its button opens savedFolder_, so that
// field and the text have to be set together.
void JournalWindow::MakeSavedBar(QWidget* central, QVBoxLayout* layout) {
  savedBar_ = new QWidget(central);
  savedBar_->setObjectName(QStringLiteral("SavedBar"));
  savedBar_->setStyleSheet(
      QStringLiteral("#SavedBar { background: #e3f4e3; border: 1px solid #8cc08c; }"));
  auto* row = new QHBoxLayout(savedBar_);
  row->setContentsMargins(4, 2, 4, 2);
  saved_ = new QLabel(savedBar_);
  saved_->setWordWrap(true);
  saved_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  saved_->setAccessibleName(QStringLiteral("Куда сохранена выгрузка"));
  openFolder_ = new QPushButton(QStringLiteral("Открыть папку"), savedBar_);
  auto* close = new QPushButton(QStringLiteral("Скрыть"), savedBar_);
  row->addWidget(saved_, 1);
  row->addWidget(openFolder_);
  row->addWidget(close);
  connect(openFolder_, &QPushButton::clicked, this, [this] {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(savedFolder_))) {
      // Opened without waiting, so the journal goes on following its file behind the message; the
      // box deletes itself when closed.
      QMessageBox* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                         QStringLiteral("Не удалось открыть папку %1.")
                                             .arg(QDir::toNativeSeparators(savedFolder_)),
                                         QMessageBox::Ok, this);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
    }
  });
  connect(close, &QPushButton::clicked, savedBar_, &QWidget::hide);
  savedBar_->hide();
  layout->addWidget(savedBar_);
}

// The room a title needs beyond its text: the style's margin on both sides and 6 pixels more. A
// margin of 4 gives 14. Asked of the table's own style, so table_ must exist.
int JournalWindow::HeaderPad() const {
  return 2 * table_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table_) + 6;
}

// First takes back the widening given to the column sorted before, then widens the one sorted now.
// A column of 60 that needs 72 is remembered as width 72, widened by 12.
void JournalWindow::MakeRoomForSortArrow() {
  QHeaderView* header = table_->horizontalHeader();
  // Taken back only while the width is still the one set here: 72 returns to 60, but a column the
  // teacher has since dragged to 90 is left as it is.
  if (widened_.column >= 0 && widened_.column < header->count() &&
      table_->columnWidth(widened_.column) == widened_.width) {
    table_->setColumnWidth(widened_.column, widened_.width - widened_.by);
  }
  widened_ = {};
  const int column = header->sortIndicatorSection();
  // No column is sorted by, or the sorted one has gone with the attempts or the file column.
  if (column < 0 || column >= header->count()) {
    return;
  }
  // What the style's arrow takes of the title's room, the header as it is drawn.
  QStyleOptionHeader option;
  // The label's width is asked twice, without and with an arrow, in a header 1000 pixels wide so
  // that neither answer is squeezed. Their difference is what the arrow takes: labels of 992 and
  // 976 mean 16 pixels.
  option.initFrom(header);
  option.state |= QStyle::State_Horizontal;
  option.orientation = Qt::Horizontal;
  option.rect = QRect(0, 0, 1000, std::max(header->height(), header->sizeHint().height()));
  const int plain =
      header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
  option.sortIndicator = QStyleOptionHeader::SortDown;
  const int sorted =
      header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
  const QString title = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  const int needed =
      QFontMetrics(header->font()).horizontalAdvance(title) + HeaderPad() + plain - sorted;
  const int width = table_->columnWidth(column);
  if (needed > width) {
    table_->setColumnWidth(column, needed);
    widened_ = {column, needed, needed - width};
  }
  // A wider column may leave too little room for the summary beside the table, so the split is
  // judged again.
  FitSplit(this->width());
}

QWidget* JournalWindow::MakeRecordsPage(QWidget* parent) {
  split_ = new QSplitter(parent);
  table_ = new QTableView(split_);
  table_->setModel(model_);
  table_->setSortingEnabled(true);
  // Done before the signal below is connected: MakeRoomForSortArrow ends in FitSplit, which needs
  // the summary and the central widget, and neither exists yet.
  table_->sortByColumn(-1, Qt::AscendingOrder);  // file order until a column is chosen
  // The column sorted by widens by what the sort arrow takes, so its title stays whole.
  connect(table_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
          [this] { MakeRoomForSortArrow(); });
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setAlternatingRowColors(true);
  table_->verticalHeader()->hide();
  // Columns as wide as their headers and figures, names with room of their own, sized once
  // from the font and not from every row; rows at the font's height. All of it fits a
  // 1024 x 768 screen beside the summary.
  QHeaderView* header = table_->horizontalHeader();
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(false);
  // A selected row would set its headers in bold, wider than the columns sized for them.
  header->setHighlightSections(false);
  const QFontMetrics metrics(table_->font());
  const int pad = HeaderPad();
  // Only the record's own columns are sized here. Those of the details and the file come and go
  // with a model reset and are sized in ConnectModel.
  for (int c = 0; c < journal::kColumnCount; ++c) {
    const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    int width = QFontMetrics(header->font()).horizontalAdvance(title) + pad;
    // Lines that are no records show "стр." and their line number in this column, so it is made
    // wide enough for five digits.
    if (c == ColumnAt(journal::Column::Number)) {
      width = std::max(width, metrics.horizontalAdvance(QStringLiteral("стр. 00000")) + pad);
    }
    table_->setColumnWidth(c, width);
  }
  // Room for 14 and 9 wide Cyrillic letters; longer names are cut off in the cell until the column
  // is dragged wider.
  table_->setColumnWidth(ColumnAt(journal::Column::Surname),
                         metrics.horizontalAdvance(QString(14, QChar(0x0436))) + pad);
  table_->setColumnWidth(ColumnAt(journal::Column::FirstName),
                         metrics.horizontalAdvance(QString(9, QChar(0x0436))) + pad);
  // A fixed height spares the view from measuring rows, which would be slow for a long file.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
  table_->setWordWrap(false);
  table_->setAccessibleName(QStringLiteral("Результаты"));
  table_->setItemDelegate(new CellDelegate(table_));
  // Double-click or Enter on a row opens its attempt, as does the row's menu.
  connect(table_, &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { OpenAttempt(index.row()); });
  auto* attempt = new QAction(QStringLiteral("Открыть попытку"), table_);
  // With no current row the index is invalid and its row is -1, which OpenAttempt turns away.
  connect(attempt, &QAction::triggered, this,
          [this] { OpenAttempt(table_->currentIndex().row()); });
  table_->addAction(attempt);
  table_->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* side = new QWidget(split_);
  auto* sideLayout = new QVBoxLayout(side);
  totals_ = new QLabel(side);
  totals_->setWordWrap(true);
  summary_ = new SummaryView(side);
  sideLayout->addWidget(summary_, 1);
  sideLayout->addWidget(totals_);
  split_->addWidget(table_);
  split_->addWidget(side);
  // When the splitter is resized, the table takes three parts of the extra room to the summary's
  // one.
  split_->setStretchFactor(0, 3);
  split_->setStretchFactor(1, 1);
  return split_;
}

QWidget* JournalWindow::MakeTasksPage(QWidget* parent) {
  auto* tasksPage = new QWidget(parent);
  auto* tasksLayout = new QVBoxLayout(tasksPage);
  tasksNote_ = new QLabel(tasksPage);
  tasksNote_->setWordWrap(true);
  tasks_ = new TaskTable(tasksPage);
  connect(tasks_, &TaskTable::taskChosen, this,
          [this](int row, int option) { ShowChoosers(row, option); });
  tasksLayout->addWidget(tasksNote_);
  tasksLayout->addWidget(tasks_, 1);
  // The attempts with no record: one line that counts them; the list under it, when asked for,
  // scrolls in a few lines' room so that the table keeps its height.
  lostLine_ = new QLabel(tasksPage);
  lostLine_->setStyleSheet(QStringLiteral("QLabel { color: #960000; }"));
  lostLine_->setTextFormat(Qt::RichText);
  lostLine_->hide();
  // The link only flips showLost_; RefreshTasks then sets the word of the link and shows or hides
  // the list.
  connect(lostLine_, &QLabel::linkActivated, this, [this] {
    showLost_ = !showLost_;
    RefreshTasks();
  });
  lostList_ = new QScrollArea(tasksPage);
  lostList_->setWidgetResizable(true);
  lostList_->setFrameShape(QFrame::NoFrame);
  lost_ = new QLabel(lostList_);
  lost_->setObjectName(QStringLiteral("Unpaired"));
  lost_->setWordWrap(true);
  lost_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lost_->setStyleSheet(QStringLiteral("QLabel { color: #960000; }"));
  lost_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lostList_->setWidget(lost_);
  // Six lines and 8 pixels: at a line spacing of 16 the list is at most 104 high and scrolls
  // beyond that.
  lostList_->setMaximumHeight(6 * QFontMetrics(lost_->font()).lineSpacing() + 8);
  lostList_->hide();
  tasksLayout->addWidget(lostLine_);
  tasksLayout->addWidget(lostList_);
  return tasksPage;
}

// Each widget rebuilds the whole filter and not just its own part, so the order in which they
// change does not matter.
void JournalWindow::ConnectFilters() {
  connect(classes_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
  connect(variants_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
  connect(attempts_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
  connect(search_, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  connect(lessons_, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
  connect(gap_, &QSpinBox::valueChanged, this, [this](int minutes) {
    QSettings().setValue(QStringLiteral("lessonGapMinutes"), minutes);
    // RefreshLessons blocks the list's signals while it regroups, so the filter has to be applied
    // by hand afterwards.
    RefreshLessons();
    ApplyFilter();
  });
}

// Returns null for a row outside the table, which includes the -1 of an invalid index.
AttemptWindow* JournalWindow::OpenAttempt(int row) {
  if (row < 0 || row >= model_->rowCount()) {
    return nullptr;
  }
  // A teacher's test file's attempt is drawn only with that file's tasks (found by its hash, or
  // none), never the built-in ones.
  const record::Details* details = model_->DetailsAt(row);
  // Three cases: an attempt from a test file gets that test, or null when it was not found; an
  // attempt from the built-in test gets the built-in one; and so does a record without an attempt.
  const content::GiftTest* test = details != nullptr && details->FromTestFile()
                                      ? model_->TestOf(details)
                                      : &content::BuiltInTest();
  auto* window =
      new AttemptWindow(model_->document(), model_->EntryAt(row), details, path_, test, this);
  window->show();
  return window;
}

void JournalWindow::ConnectModel() {
  // A timer of zero runs once control is back in the event loop. An append that inserts 30 rows
  // restarts it 30 times, yet the spans are set only once, after the last row.
  spans_.setSingleShot(true);
  spans_.setInterval(0);
  connect(&spans_, &QTimer::timeout, this, [this] { SpanNotes(); });
  const auto respan = [this] { spans_.start(); };
  connect(model_, &QAbstractItemModel::modelReset, this, respan);
  connect(model_, &QAbstractItemModel::layoutChanged, this, respan);
  connect(model_, &QAbstractItemModel::rowsInserted, this, respan);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, respan);
  connect(model_, &JournalModel::rowsShownChanged, this, [this] { RefreshSummary(); });
  // Only the summary depends on telling the pupils apart, so the tasks and notices are not worked
  // out again.
  connect(model_, &JournalModel::attemptsCounted, this,
          [this] { summary_->SetSummary(model_->Summary(), model_->filter().attempts); });
  // The order matters: the lessons are regrouped first, because FollowChosenLesson builds its
  // filter from them, and the summary comes after the rows have changed.
  connect(model_, &JournalModel::detailsChanged, this, [this] {
    RefreshTitle();
    RefreshLessons();
    FollowChosenLesson();  // an attempt that came after its record brings the row into the lesson
    RefreshSummary();
    RefreshNotice();
  });
  const QFontMetrics metrics(table_->font());
  // The columns of the details and the file exist or not depending on the last reset, and their
  // places shift with it, so their widths are set again each time.
  connect(model_, &QAbstractItemModel::modelReset, this, [this, metrics, pad = HeaderPad()] {
    // When, how long and where: as wide as their texts.
    const auto widest = [](DetailColumn column) {
      switch (column) {
        case DetailColumn::Started:
          return QStringLiteral("00.00.0000 00:00");
        case DetailColumn::Duration:
          return QStringLiteral("Время");
        case DetailColumn::Computer:
          return QStringLiteral("Компьютер");
      }
      return QString();
    };
    for (int k = 0; k < (model_->hasDetails() ? kDetailColumnCount : 0); ++k) {
      const auto column = static_cast<DetailColumn>(k);
      table_->setColumnWidth(ColumnAt(column), metrics.horizontalAdvance(widest(column)) + pad);
    }
    // Each row's file: as wide as the longest name, up to a bound (the whole in its tooltip).
    if (const int file = model_->fileColumn(); file >= 0) {
      int width = 0;
      for (const QString& name : model_->files()) {
        width = std::max(width, metrics.horizontalAdvance(name));
      }
      // A name is given at most the width of 40 letters "x", so one long path cannot push the
      // other columns out of sight.
      table_->setColumnWidth(
          file, std::min(width, metrics.horizontalAdvance(QString(40, QLatin1Char('x')))) + pad);
    }
    if (widened_.column >= journal::kColumnCount) {
      widened_ = {};  // sized afresh above
    }
    // Comes last, since the widths just set take no account of the sort arrow.
    MakeRoomForSortArrow();
  });
  // A record that sorts in above the rows being read does not move them: the row at the top
  // stays at the top.
  connect(model_, &JournalModel::rowsArriving, this, [this] {
    const QModelIndex top = table_->indexAt(QPoint(0, 0));
    // Kept as an entry number, because the row number shifts when records are inserted above. At
    // the very top of the table it stays -1, so a new record that sorts first comes into view.
    topEntry_ =
        top.isValid() && table_->verticalScrollBar()->value() > 0
            ? static_cast<std::ptrdiff_t>(model_->rows()[static_cast<std::size_t>(top.row())])
            : -1;
  });
  connect(model_, &JournalModel::rowsArrived, this, [this] {
    if (topEntry_ < 0) {
      return;
    }
    const auto& rows = model_->rows();
    const auto at = std::find(rows.begin(), rows.end(), static_cast<std::size_t>(topEntry_));
    // The entry may have left the rows, as when a later attempt takes its place under the filter;
    // the view then stays where it is.
    if (at != rows.end()) {
      table_->scrollTo(model_->index(static_cast<int>(at - rows.begin()), 0),
                       QAbstractItemView::PositionAtTop);
    }
    topEntry_ = -1;
  });
}

// Lets the text of a line that is no record run across the row from the surname on. Old spans are
// cleared first, since they belong to row numbers that may now hold other entries.
void JournalWindow::SpanNotes() {
  table_->clearSpans();
  // Leaves early in the usual case, sparing a walk over every row.
  if (model_->NotesShown() == 0) {
    return;
  }
  const int from = ColumnAt(journal::Column::Surname);
  for (int r = 0; r < model_->rowCount(); ++r) {
    if (!model_->EntryAt(r).isRecord) {
      // Up to the "Файл" column, which names the line's file too.
      const int to = model_->fileColumn() >= 0 ? model_->fileColumn() : model_->columnCount();
      // The span covers the columns from the surname up to, but not including, the end: from 2 to
      // 9 it is 7 columns wide.
      table_->setSpan(r, from, 1, to - from);
    }
  }
}

// The watcher reacts at once, while the poll every two seconds catches changes it does not report,
// as can happen on network folders. Both may fire for one change; Reload compares sizes and times
// first, so the second costs little.
void JournalWindow::FollowFile() {
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Reload(); });
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Reload(); });
  poll_.setInterval(2000);
  connect(&poll_, &QTimer::timeout, this, [this] { Reload(); });
  poll_.start();
}

// Decides between following one file and merging several. Folders, and lists of more than one
// path, are searched for results files first; if exactly one is found, it is opened as a single
// file with all that this allows.
void JournalWindow::OpenFiles(const QStringList& inputs) {
  std::vector<std::string> native;
  bool folder = false;
  for (const QString& input : inputs) {
    native.push_back(QDir::toNativeSeparators(input).toStdString());
    folder = folder || QFileInfo(input).isDir();
  }
  // A lone path that is no folder skips the search, so a results file that does not exist yet can
  // be opened and waited for.
  if (inputs.size() == 1 && !folder) {
    OpenFile(inputs.front());
    return;
  }
  const journal::FoundFiles found = journal::FindResultsFiles(native);
  if (found.files.size() == 1) {
    OpenFile(Qs(found.files.front()));
    return;
  }
  // Nothing found leaves the files already open as they are; only the message page comes to the
  // front.
  if (found.files.empty()) {
    ShowMessage(
        Qs(found.message.empty() ? "Не найдено ни одного файла результатов." : found.message));
    return;
  }
  QStringList files;
  for (const std::string& file : found.files) {
    files << QFileInfo(Qs(file)).absoluteFilePath();
  }
  // Set before OpenMerged, whose first reload already builds the notice from it.
  searchCutShort_ = found.cutShort;
  OpenMerged(files);
}

// Opens the present files and the new ones together as one class, so everything is read again.
// With nothing open yet it is the same as opening.
void JournalWindow::AddFiles(const QStringList& inputs) {
  if (path_.isEmpty()) {
    OpenFiles(inputs);
    return;
  }
  OpenFiles((files_.isEmpty() ? QStringList{path_} : files_) + inputs);
}

// Resets everything known of the files before and ends in Reload, which finds every file changed
// and reads it. path_ becomes the first file and serves for dialogs, folders and names.
void JournalWindow::OpenMerged(const QStringList& files) {
  StopReadingAttempts();  // it reads the files there were
  // A result the joined thread had already queued carries the old number and is dropped when it
  // arrives.
  ++attemptsGeneration_;
  if (!watcher_.files().isEmpty()) {
    watcher_.removePaths(watcher_.files());
  }
  if (!watcher_.directories().isEmpty()) {
    watcher_.removePaths(watcher_.directories());
  }
  path_ = files.front();
  files_ = files;
  sources_.assign(static_cast<std::size_t>(files.size()), {});
  replaced_.clear();
  // A real size is 0 or more and a missing file counts as -1, so -2 differs from both and each
  // file is read the first time round.
  seen_.assign(static_cast<std::size_t>(files.size()), {-2, {}, -2, {}, {}});
  savedBar_->hide();
  fileNotice_.clear();
  warning_.clear();
  ownTests_ = ownUnreadable_ = ownInvalid_ = 0;
  detailsSeen_ = {-2, {}};
  size_ = -2;
  model_->SetDocument(journal::Document::Parse({}));
  model_->FindTestsIn(journal::TestFolders(
      QDir::toNativeSeparators(path_).toStdString(),
      QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString()));
  // Gathering and the new year act on one results file, never on a class merged: not offered.
  gather_->setVisible(false);
  newYear_->setVisible(false);
  for (const QString& file : files) {
    // The folder is watched as well as the file, so a file that appears later is noticed; a path
    // that does not exist yet cannot be watched itself.
    watcher_.addPath(QFileInfo(file).absolutePath());
    if (QFileInfo::exists(file)) {
      watcher_.addPath(file);
    }
  }
  RefreshTitle();
  Reload();
}

// Looks at each file of the class and reads only those that changed. A file that merely grew is
// read on and its new rows added in place; others are read whole, and then the class is merged
// again from all sources.
void JournalWindow::ReloadMerged() {
  if (attemptsReader_.joinable()) {
    reloadWaits_ = true;  // the files are being read from: looked at again once the attempts are in
    return;
  }
  std::vector<std::string> toRead;
  // Runs alongside toRead: at[k] is the place in sources_ of the file toRead[k].
  std::vector<std::size_t> at;
  bool again = false;  // a file read on changes what was merged: the class is merged afresh
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    const QString& file = files_[static_cast<int>(i)];
    const std::string native = QDir::toNativeSeparators(file).toStdString();
    const QFileInfo info(file);
    const QFileInfo details(Qs(record::DetailsFilePath(native)));
    // Size and time of the results file, size and time of its details file, and the signature of
    // the tests kept separately: a change in one of the five is enough to look at the file again.
    auto now = std::make_tuple(info.exists() ? info.size() : -1, info.lastModified(),
                               details.exists() ? details.size() : -1, details.lastModified(),
                               journal::OwnTestsSignature(native));
    if (now == seen_[i]) {
      continue;
    }
    seen_[i] = std::move(now);
    journal::SourceFile& source = sources_[i];
    // Counted before reading on, since these numbers tell MergeOn where the new entries and
    // attempts begin.
    const std::size_t entries = source.read.document.entries().size();
    const std::size_t attempts = source.attempts().size();
    if (journal::ReadOn(source)) {
      // Once one file needs a fresh merge, MergeOn is not called for the rest: the merge below
      // takes them from their sources anyway.
      again = again || !MergeOn(i, entries, attempts);
    } else {
      toRead.push_back(native);
      at.push_back(i);
    }
  }
  if (!toRead.empty()) {
    std::vector<journal::SourceFile> read = journal::ReadSources(toRead, false);
    for (std::size_t k = 0; k < at.size(); ++k) {
      // A file read before that did not only grow was shortened or replaced: said, as for one.
      const std::string_view before = sources_[at[k]].read.document.bytes();
      const std::string_view now = read[k].read.document.bytes();
      if (!before.empty() && !now.starts_with(before)) {
        replaced_.insert(at[k]);
      }
      sources_[at[k]] = std::move(read[k]);
    }
  }
  if (!toRead.empty() || again) {
    ShowMerged();
  }
  // Sources just read may still lack their attempts; the rows are shown by now and the attempts
  // follow from the thread.
  ReadAttemptsApart();
}

// Adds to the shown class what file i gained past fromEntry and fromAttempt, keeping rows and
// selection. False means that the rows can no longer be trusted to match and the caller must merge
// afresh.
bool JournalWindow::MergeOn(std::size_t i, std::size_t fromEntry, std::size_t fromAttempt) {
  const journal::Document& merged = model_->document();
  if (merged.settled() != merged.entries().size()) {
    return false;  // the rows end in a record cut short, which what comes would run on from
  }
  // Noted before Add, which may drop more records; a difference afterwards means that the notice
  // has to be written anew.
  const std::size_t dropped = merger_.dropped();
  std::optional<journal::Merger::More> more =
      merger_.Add(sources_[i], i, fromEntry, fromAttempt, merged.bytes());
  if (!more) {
    return false;
  }
  // merged refers to the model's live document, so its counts are taken now: after AppendMerged
  // the same calls give the new numbers.
  const std::size_t before = merged.entries().size();
  const std::size_t records = merged.recordCount();
  // Read before lineOf is moved away in the call below.
  const std::size_t added = more->lineOf.size();
  if (!model_->AppendMerged(more->bytes, static_cast<std::uint32_t>(i), std::move(more->lineOf),
                            std::move(more->attempts)) ||
      model_->document().entries().size() != before + added) {
    return false;
  }
  // The marks of a chosen lesson or of today were made for the entries there were, so they are
  // made again to cover the new ones.
  FollowChosenLesson();
  if (model_->document().recordCount() > records) {
    replaced_.clear();  // new records came since, as a single file's notice goes
  }
  if (merger_.dropped() != dropped || model_->document().recordCount() > records) {
    fileNotice_ = MergedNotice();
    RefreshNotice();
  }
  // A line that is no record brings no class, so the list is only rebuilt when records came.
  if (model_->document().recordCount() > records) {
    RefreshClasses();
  }
  return true;
}

// Blocks until the thread is done, because it reads sources_ in place. Callers that go on to other
// files raise attemptsGeneration_ afterwards, so the queued result is ignored.
void JournalWindow::StopReadingAttempts() {
  if (attemptsReader_.joinable()) {
    attemptsReader_.join();  // what it read, queued, finds no files of its own
  }
  reloadWaits_ = false;
}

// Starts one thread for all files whose attempts are not read yet. A call while it runs does
// nothing; whatever is left is found by the reload that follows.
void JournalWindow::ReadAttemptsApart() {
  if (attemptsReader_.joinable()) {
    return;
  }
  std::vector<std::size_t> files;
  // These pointers go into sources_, so that vector must not be resized, nor its elements
  // replaced, until the thread has been joined.
  std::vector<const journal::SourceFile*> wanted;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (!sources_[i].attemptsRead) {
      files.push_back(i);
      wanted.push_back(&sources_[i]);
    }
  }
  if (wanted.empty()) {
    return;
  }
  // The thread reads the files in place: none is changed until it is done (ReloadMerged waits).
  const std::uint64_t generation = ++attemptsGeneration_;
  attemptsReader_ = std::thread(
      [this, files = std::move(files), wanted = std::move(wanted), generation]() mutable {
        std::vector<journal::SourceAttempts> read = journal::ReadAttemptsOf(wanted);
        // The result is handed over as a queued call, so AttemptsRead runs on the window's thread.
        // The generation is compared there, since other files may have been opened in the
        // meantime.
        QMetaObject::invokeMethod(
            this,
            [this, files = std::move(files), read = std::move(read), generation]() mutable {
              if (generation == attemptsGeneration_) {
                AttemptsRead(std::move(files), std::move(read));
              }
            },
            Qt::QueuedConnection);
      });
}

void JournalWindow::AttemptsRead(std::vector<std::size_t> files,
                                 std::vector<journal::SourceAttempts> read) {
  // Joined before any source is changed; this also makes ReadAttemptsApart able to start again.
  if (attemptsReader_.joinable()) {
    attemptsReader_.join();
  }
  // The results stand in the order of the files asked for, so read[k] belongs to source files[k].
  for (std::size_t k = 0; k < files.size(); ++k) {
    journal::TakeAttempts(sources_[files[k]], std::move(read[k]));
  }
  if (!files_.isEmpty()) {
    ShowMerged();
  }
  // A change seen while the thread was running was put off; the flag is cleared first, as the
  // reload may start the thread again and set it anew.
  if (reloadWaits_) {
    reloadWaits_ = false;
    Reload();
  }
}

// The thread uses sources_ and this window, so it has to end before either is destroyed.
JournalWindow::~JournalWindow() {
  StopReadingAttempts();
}

// Collects one line per matter, in a fixed order: files that could not be read, a search cut
// short, repeated records, and files replaced. It reads the merger's count, so it is right only
// after the merge it tells of.
QString JournalWindow::MergedNotice() const {
  QStringList problems;
  for (const journal::SourceFile& source : sources_) {
    if (!source.read.ok) {
      problems << Qs(source.read.message);
    }
  }
  if (searchCutShort_) {
    problems << QStringLiteral(
        "Папки просмотрены не до конца: слишком глубоко вложены или слишком много файлов.");
  }
  if (merger_.dropped() > 0) {
    problems << QStringLiteral(
                    "Записей, которые есть в нескольких файлах: %1; каждая показана "
                    "один раз.")
                    .arg(merger_.dropped());
  }
  if (!replaced_.empty()) {
    // replaced_ holds places in sources_, and MergedNames keeps that same order, so the numbers
    // can be used directly.
    const QStringList names = MergedNames();
    QStringList which;
    for (const std::size_t i : replaced_) {
      which << names[static_cast<int>(i)];
    }
    problems << (which.size() == 1
                     ? QStringLiteral("Файл %1 заменён другим или стал короче: показано то, что "
                                      "в нём сейчас.")
                     : QStringLiteral("Файлы %1 заменены другими или стали короче: показано то, "
                                      "что в них сейчас."))
                    .arg(which.join(QStringLiteral(", ")));
  }
  return problems.join(QLatin1Char('\n'));
}

// The names keep the order of sources_, on which the model's numbers in fileOf depend. Names that
// one shared folder would make ambiguous are told apart by their paths.
QStringList JournalWindow::MergedNames() const {
  // Each file named by its path below the folder all of them share, as the exports name it.
  std::vector<std::string> paths;
  for (const journal::SourceFile& source : sources_) {
    paths.push_back(source.path);
  }
  QStringList names;
  for (const std::string& name : journal::FileNames(paths)) {
    names << Qs(name);
  }
  return names;
}

// Merges all sources and gives the result to the model at once, attempts included. The notice is
// built after Merge so that it counts the records this merge dropped; the rest is refreshed after
// the model has changed.
void JournalWindow::ShowMerged() {
  const QStringList names = MergedNames();
  journal::Merged merged = merger_.Merge(sources_);
  fileNotice_ = MergedNotice();
  model_->SetMerged(std::move(merged.document), names, std::move(merged.fileOf),
                    std::move(merged.lineOf), std::move(merged.attempts));
  RefreshNotice();
  RefreshClasses();
  RefreshTitle();
  pages_->setCurrentIndex(1);
}

// Leaves whatever was open, single or merged, and starts following one file, which need not exist
// yet. Everything Reload compares against is reset first, so its call at the end reads the file in
// full.
void JournalWindow::OpenFile(const QString& path) {
  StopReadingAttempts();
  ++attemptsGeneration_;
  if (!files_.isEmpty()) {
    // The merged class's attempts go with it.
    model_->SetMerged(journal::Document::Parse({}), {}, {}, {}, std::vector<record::Details>());
  }
  files_.clear();
  sources_.clear();
  seen_.clear();
  newYear_->setVisible(true);
  if (!watcher_.files().isEmpty()) {
    watcher_.removePaths(watcher_.files());
  }
  if (!watcher_.directories().isEmpty()) {
    watcher_.removePaths(watcher_.directories());
  }
  path_ = QFileInfo(path).absoluteFilePath();
  savedBar_->hide();  // it told of an export of the file before
  size_ = -2;         // never read
  // An empty optional differs from every signature, even an empty one, so the first Reload treats
  // the separate tests as changed.
  ownSeen_.reset();
  fileNotice_.clear();
  // Emptied before reading, so Reload does not compare the new file with the old one and call it
  // replaced.
  model_->SetDocument(journal::Document::Parse({}));
  modified_ = {};
  // The test of the attempts is looked for beside the file, above it and beside the journal.
  model_->FindTestsIn(journal::TestFolders(
      QDir::toNativeSeparators(path_).toStdString(),
      QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString()));
  RefreshTitle();
  NameGatherAction();
  // The folder is watched too, so a file that appears later is read at once.
  watcher_.addPath(QFileInfo(path_).absolutePath());
  QStringList recent = RecentFiles();
  // Removed before it is put in front, so a file opened again moves to the top and does not appear
  // twice; the list is cut to eight.
  recent.removeAll(path_);
  recent.prepend(path_);
  QSettings().setValue(QStringLiteral("recentFiles"), recent.mid(0, 8));
  RefreshRecentMenu();
  Reload();
}

// Called by the watcher, the poll and after each action on the file, so it must cost little when
// nothing changed. Details are looked at first, then the results: unchanged ends here, grown text
// is appended, and all else replaces the document, with a notice when earlier content is gone.
void JournalWindow::Reload() {
  if (path_.isEmpty()) {
    return;
  }
  if (!files_.isEmpty()) {
    ReloadMerged();
    return;
  }
  const QFileInfo info(path_);
  const std::string native = QDir::toNativeSeparators(path_).toStdString();
  const QFileInfo details(QString::fromStdString(record::DetailsFilePath(native)));
  // A missing file counts as size -1 with no time, so its appearing and its vanishing are both
  // seen as changes.
  const auto detailsNow = std::make_pair(details.exists() ? details.size() : -1,
                                         details.exists() ? details.lastModified() : QDateTime());
  // The tests a drop box keeps in files of their own come and go (gathered) by name.
  const std::string ownNow = journal::OwnTestsSignature(native);
  const bool ownChanged = ownSeen_ != ownNow;
  ownSeen_ = ownNow;
  if (detailsNow != detailsSeen_ || ownChanged) {
    // Stored before the request, so the next poll does not ask for the same reading again while
    // the thread is still at it.
    detailsSeen_ = detailsNow;
    model_->RefreshDetailsSoon(
        details.filePath().toStdString(),
        ownNow.empty() ? std::string() : journal::ReadOwnTests(native).details);
  }
  const qint64 sizeNow = info.exists() ? info.size() : -1;
  if (!ownChanged && sizeNow == size_ && info.lastModified() == modified_) {
    return;  // unchanged
  }
  // Only what was appended is read, unless the file was shortened or replaced.
  journal::FollowOutcome read =
      journal::ReadFollowing(QDir::toNativeSeparators(path_).toStdString(), model_->document());
  // This time was taken before the reading. If the file is written to meanwhile, the next look
  // finds a later time and reads again, so nothing is missed.
  modified_ = info.lastModified();
  ownTests_ = read.grew ? 0 : read.whole.ownTests;  // a file that grew has none beside it
  ownUnreadable_ = read.grew ? 0 : read.whole.ownUnreadable;
  ownInvalid_ = read.grew ? 0 : read.whole.ownInvalid;
  warning_ = read.grew ? QString() : Qs(read.whole.warning);
  // Offered only while there are separate files to gather.
  gather_->setVisible(!ownNow.empty());
  if (read.grew) {
    const std::size_t records = model_->document().recordCount();
    model_->Append(read.more);
    FollowChosenLesson();
    // The size is that of the text taken in, not that of the file now: if a record was added
    // since, the two differ at the next poll and the rest is read.
    size_ = static_cast<qint64>(model_->document().bytes().size());
    fileBytes_ = model_->document().bytes().size();
    // A notice that the file was replaced stays until a new record has arrived; a mere line or
    // half a record does not clear it.
    if (model_->document().recordCount() > records) {
      fileNotice_.clear();
    }
    RefreshNotice();
    RefreshClasses();
    pages_->setCurrentIndex(1);
    return;
  }
  if (!read.whole.ok) {
    // A missing file also gives -1 at the next poll, so it counts as unchanged and the message
    // stays. A file that exists but could not be read has a size of 0 or more, so each poll tries
    // it again.
    size_ = -1;
    const bool missing = !info.exists();
    ShowMessage(Qs(read.whole.message) +
                (missing ? QStringLiteral("\n\nФайл появится, когда первый ученик "
                                          "закончит тест. Другой файл можно открыть "
                                          "кнопкой «Открыть…» или перетащить в это окно.")
                         : QString()));
    model_->SetDocument(journal::Document::Parse({}));
    return;
  }
  journal::Document& document = read.whole.document;
  // The document may also hold tests kept in separate files, so the size is taken from the results
  // file's own part; the whole length would differ from the file's size at every poll.
  size_ = info.exists() ? static_cast<qint64>(read.whole.fileBytes) : -1;
  // Qt stops watching a file that was deleted or replaced, so the path is added again once it can
  // be read.
  if (!watcher_.files().contains(path_)) {
    watcher_.addPath(path_);
  }
  const journal::Document& before = model_->document();
  // The file itself, before the tests kept in files of their own (which come in the order
  // they were finished, not always last).
  const std::string_view fileNow = document.bytes().substr(0, read.whole.fileBytes);
  // A view into the model's present document, valid only until SetDocument below.
  const std::string_view fileBefore = before.bytes().substr(0, fileBytes_);
  const bool fileGrew =
      fileNow.size() >= fileBefore.size() && fileNow.substr(0, fileBefore.size()) == fileBefore;
  fileBytes_ = read.whole.fileBytes;
  // A notice is due only if there was something before and neither the whole text nor the file's
  // own part continues it. From "AB" to "ABC" is growth; from "AB" to "AC" or to "A" is not.
  if (!before.bytes().empty() && !document.Extends(before) && !fileGrew) {
    fileNotice_ =
        fileNow.size() < fileBefore.size()
            ? QStringLiteral(
                  "Файл результатов стал короче: было записей %1, стало %2. Показано "
                  "то, что в нём сейчас.")
                  .arg(before.recordCount())
                  .arg(document.recordCount())
            : QStringLiteral("Файл результатов заменён другим: показано его новое содержимое.");
  } else if (document.recordCount() > before.recordCount()) {
    fileNotice_.clear();
  }
  // Comes last and so takes the place of whatever was decided above: with no record at all, this
  // is what the teacher needs to know.
  if (document.recordCount() == 0) {
    fileNotice_ = QStringLiteral("В файле нет ни одной записи результата.");
  }
  // The notice had to be settled first: before and fileBefore refer to the document that this call
  // replaces.
  model_->SetDocument(std::move(document));
  RefreshNotice();
  RefreshClasses();
  pages_->setCurrentIndex(1);
}

// Builds the whole notice again from stored state, one line for each matter, so it can be called
// after any change and in any number. With no lines the label is hidden.
void JournalWindow::RefreshNotice() {
  QStringList lines;
  if (!fileNotice_.isEmpty()) {
    lines << fileNotice_;
  }
  if (!warning_.isEmpty()) {
    lines << warning_;
  }
  if (ownTests_ > 0) {
    // The first arg fills %1, the number, and the second fills both places marked %2, the file
    // name.
    lines << QStringLiteral(
                 "Результатов, сохранённых отдельными файлами рядом с %2: %1. Они показаны "
                 "в таблице; «Собрать в %2» допишет их в файл.")
                 .arg(ownTests_)
                 .arg(FileName(path_));
  }
  if (ownUnreadable_ > 0) {
    lines << QStringLiteral(
                 "Не удалось прочитать файлов результатов рядом с %2: %1. Этой учётной "
                 "записи не разрешено читать файлы учеников в папке rezultat: откройте журнал "
                 "под учётной записью учителя, которой это разрешено.")
                 .arg(ownUnreadable_)
                 .arg(FileName(path_));
  }
  if (ownInvalid_ > 0) {
    lines << QStringLiteral(
                 "Рядом с %2 есть файлы с именем результата, в которых нет результата "
                 "теста: %1. Они не показаны и не будут собраны.")
                 .arg(ownInvalid_)
                 .arg(FileName(path_));
  }
  const std::string detailsName =
      QFileInfo(Qs(record::DetailsFilePath(path_.toStdString()))).fileName().toStdString();
  if (const std::uint64_t bytes = model_->detailsTooLarge(); bytes > 0) {
    lines << Qs(journal::DescribeDetailsTooLarge(detailsName, bytes));
  }
  for (const std::string& told :
       journal::DescribeDetailsProblems(model_->detailsProblems(), detailsName)) {
    lines << Qs(told);
  }
  // Remarks on the tests make sense only while there are attempts taken from them.
  if (model_->hasDetails()) {
    for (const std::string& told : model_->tests().Notices()) {
      lines << Qs(told);
    }
  }
  // Zero while there are no attempts at all, so a file without details does not complain about
  // each of its records.
  if (const std::size_t missing = model_->RecordsWithoutDetails(); missing > 0) {
    lines << QStringLiteral("Записей без подробностей ответов: %1.").arg(missing);
  }
  // Said only when the filter is the cause: the document has records, a filter is set, and yet no
  // row is left.
  if (model_->rowCount() == 0 && model_->filter().Any() && model_->document().recordCount() > 0) {
    lines << QStringLiteral("Нет записей, подходящих под фильтр.");
  }
  notice_->setText(lines.join(QLatin1Char('\n')));
  notice_->setVisible(!lines.isEmpty());
}

// Only plans the change and touches no file. When it is not possible, the text returned is the
// reason and not a question, and ok, which may be null, is set to false.
QString JournalWindow::NewYearQuestion(bool* ok) const {
  const journal::RolloverPlan plan =
      journal::PlanRollover(QDir::toNativeSeparators(path_).toStdString());
  if (ok != nullptr) {
    *ok = plan.ok;
  }
  if (!plan.ok) {
    return Qs(plan.message);
  }
  QString text;
  if (plan.ownFiles > 0) {
    text = QStringLiteral(
               "Сначала результаты, сохранённые учениками отдельными файлами (%1), "
               "будут дописаны в rez.txt.\n\n")
               .arg(plan.ownFiles);
  }
  text += QStringLiteral("Файл %1 будет переименован в %2")
              .arg(Qs(plan.results), Qs(platform::NameOf(plan.archive)));
  // The attempts file is named only when there is one to be renamed.
  if (!plan.details.empty()) {
    text += QStringLiteral(", а %1 — в %2")
                .arg(Qs(platform::NameOf(plan.details)), Qs(platform::NameOf(plan.archiveDetails)));
  }
  text += QStringLiteral(
              " (учебный год %1–%2, по %3). Архив останется в той же папке, только для "
              "чтения, и откроется в журнале с разбором заданий. Новый rez.txt "
              "появится с первым результатом.\n\nНачать новый учебный год?")
              .arg(plan.name.firstYear)
              .arg(plan.name.firstYear + 1)
              .arg(plan.name.fromDates ? QStringLiteral("дате последней попытки")
                                       : QStringLiteral("дате последней записи в файл"));
  return text;
}

// Carries out what NewYearQuestion described and returns the outcome as text, leaving dialogs to
// AskNewYear.
QString JournalWindow::StartNewYear() {
  const journal::RolloverOutcome outcome =
      journal::Rollover(QDir::toNativeSeparators(path_).toStdString());
  if (outcome.Done()) {
    QStringList recent = RecentFiles();
    const QString archive = QFileInfo(Qs(outcome.archive)).absoluteFilePath();
    // The archive goes to the front of the recent files, and OpenFile then puts the results file
    // before it, so the archive ends up second.
    recent.removeAll(archive);
    recent.prepend(archive);
    QSettings().setValue(QStringLiteral("recentFiles"), recent.mid(0, 8));
    OpenFile(path_);  // rez.txt, until its first record a file still to come
  } else {
    Reload();  // own files gathered before a refusal are shown in rez.txt
  }
  return Qs(outcome.DescribeInRussian());
}

void JournalWindow::AskNewYear() {
  bool ok = false;
  const QString question = NewYearQuestion(&ok);
  if (!ok) {
    QMessageBox::information(this, QStringLiteral("Новый учебный год"), question);
    return;
  }
  // "No" is the default button, so pressing Enter by habit does not rename the files.
  if (QMessageBox::question(this, QStringLiteral("Новый учебный год"), question,
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) != QMessageBox::Yes) {
    return;
  }
  QMessageBox::information(this, QStringLiteral("Новый учебный год"), StartNewYear());
}

// Reloads whatever the outcome, as part of the files may have been gathered even if the rest was
// refused.
QString JournalWindow::Gather() {
  const journal::GatherOutcome outcome =
      journal::GatherOwnFiles(QDir::toNativeSeparators(path_).toStdString());
  Reload();
  return Qs(outcome.DescribeInRussian());
}

void JournalWindow::ShowMessage(const QString& text) {
  message_->setText(text);
  pages_->setCurrentIndex(0);
}

// Rebuilds the list only when the classes differ from those listed, so an open list is not
// disturbed by every record that arrives.
void JournalWindow::RefreshClasses() {
  const QString chosen = classes_->currentData().toString();
  QStringList items;
  for (const std::string& k : model_->Classes()) {
    items << Qs(k);
  }
  QStringList existing;
  // Starts at 1, as item 0 is the entry for all classes and not a class.
  for (int i = 1; i < classes_->count(); ++i) {
    existing << classes_->itemData(i).toString();
  }
  // The count is tested too: in a list never filled, no items equal no classes, and the entry for
  // all classes would not be added.
  if (classes_->count() > 0 && existing == items) {
    return;
  }
  // Clearing and filling would otherwise apply the filter several times with choices nobody made.
  const QSignalBlocker quiet(classes_);
  classes_->clear();
  classes_->addItem(QStringLiteral("все классы"), QString());
  for (const QString& k : items) {
    classes_->addItem(k.isEmpty() ? QStringLiteral("(без класса)") : k, k);
  }
  const int again = classes_->findData(chosen);
  classes_->setCurrentIndex(again < 0 ? 0 : again);
}

int JournalWindow::LessonGapMinutes() {
  // A stored text that is no number reads as 0 and, like a negative value, falls back to 30
  // minutes.
  const int minutes = QSettings().value(QStringLiteral("lessonGapMinutes"), 30).toInt();
  return minutes > 0 ? minutes : 30;
}

// Regroups the attempts into lessons and updates the list in place, keeping the teacher's choice.
// Signals are blocked throughout, so a caller that needs the rows to follow has to apply the
// filter itself.
void JournalWindow::RefreshLessons() {
  const QString chosen = lessons_->currentText();
  const int chosenKind = lessons_->count() == 0 ? kAllLessons : lessons_->currentData().toInt();
  const QSignalBlocker quiet(lessons_);
  const std::vector<record::Details>& attempts = model_->attempts();
  // An attempt of the lesson chosen, while the attempts are the same ones and those after them:
  // the lesson it is in after they are grouped again is the one chosen, however it grew.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t anchor = kNone;
  // Taken before the lessons are regrouped, which may leave the pointer without its lesson. One
  // attempt is enough to recognise the lesson later, even if its title or size has changed.
  if (const journal::Lesson* lesson = LessonAt(chosenKind);
      lesson != nullptr && !lesson->attempts.empty()) {
    anchor = lesson->attempts.front();
  }
  // The kept grouping holds only for attempts that were added to. After a change of generation, or
  // when more were taken than there now are, attempt numbers mean other attempts, so the anchor is
  // given up as well.
  if (lessonsOf_ != model_->attemptsGeneration() || lessonList_.taken() > attempts.size()) {
    lessonList_ = journal::LessonsKept(LessonGapMinutes());
    lessonsOf_ = model_->attemptsGeneration();
    anchor = kNone;
  }
  // The gap is set before new attempts are taken in, so they are grouped by the value now in
  // force.
  lessonList_.SetGap(attempts, LessonGapMinutes());
  lessonList_.Extend(attempts);
  // The first two items are fixed; lesson k always stands at item 2 + k.
  if (lessons_->count() < 2) {
    lessons_->clear();
    lessons_->addItem(QStringLiteral("все уроки"), kAllLessons);
    lessons_->addItem(QStringLiteral("сегодня"), kToday);
  }
  // The items changed in place, the rest as they were: a lesson grows by one attempt at a time.
  const int count = static_cast<int>(lessonList_.lessons().size());
  for (int k = 0; k < count; ++k) {
    const journal::Lesson& lesson = *LessonAt(k);
    const QString text =
        QStringLiteral("%1 (%2)").arg(Qs(lesson.title)).arg(lesson.attempts.size());
    // One past the last item means a lesson not listed yet; otherwise the text is set only if it
    // differs, as when "(11)" becomes "(12)".
    if (2 + k == lessons_->count()) {
      lessons_->addItem(text, k);
    } else if (lessons_->itemText(2 + k) != text) {
      lessons_->setItemText(2 + k, text);
    }
  }
  // Fewer lessons than before, as after a longer gap joined two of them: the surplus items go from
  // the end.
  while (lessons_->count() > 2 + count) {
    lessons_->removeItem(lessons_->count() - 1);
  }
  lessons_->setVisible(model_->hasDetails());
  lessonLabel_->setVisible(model_->hasDetails());
  gap_->setVisible(model_->hasDetails());
  // The same choice again: "сегодня" stays today; a lesson that grew keeps its place.
  int again = chosenKind < 0 ? lessons_->findData(chosenKind) : lessons_->findText(chosen);
  // For a lesson, the search for the anchor overrides the match by text, since the text holds the
  // count of attempts and changes as the lesson grows.
  for (int k = 0; anchor != kNone && chosenKind >= 0 && k < count; ++k) {
    const std::vector<std::size_t>& of = LessonAt(k)->attempts;
    if (std::find(of.begin(), of.end(), anchor) != of.end()) {
      again = 2 + k;
      break;
    }
  }
  if (again < 0 && chosenKind >= 0 && !lessonList_.lessons().empty()) {
    again = 2;  // the latest lesson, which the one chosen grew into
  }
  lessons_->setCurrentIndex(again < 0 ? 0 : again);
}

// Numbers the lessons from the newest, while the list holds them from the oldest: of five lessons,
// k = 0 is element 4 and k = 4 is element 0. The negative numbers of "все уроки" and "сегодня"
// give null.
const journal::Lesson* JournalWindow::LessonAt(int k) const {
  const std::vector<journal::Lesson>& lessons = lessonList_.lessons();
  return k >= 0 && k < static_cast<int>(lessons.size())
             ? &lessons[lessons.size() - 1 - static_cast<std::size_t>(k)]
             : nullptr;
}

void JournalWindow::ApplyFilter() {
  model_->SetFilter(ChosenFilter());
}

// Nothing to do without marked entries: the other parts of a filter judge new records by
// themselves, while marks name entries one by one and have to be extended.
void JournalWindow::FollowChosenLesson() {
  if (model_->filter().entries != nullptr) {
    model_->WidenFilter(ChosenFilter());
  }
}

// Reads every filter widget and changes nothing. entries stays null unless today or a lesson is
// chosen while there are attempts; marks with no entry set are something else and let no row
// through.
journal::Filter JournalWindow::ChosenFilter() const {
  journal::Filter filter;
  filter.klass = classes_->currentData().toString().toStdString();
  filter.variant = variants_->currentData().toInt();
  filter.search = search_->text().trimmed().toStdString();
  filter.attempts = static_cast<journal::Attempts>(attempts_->currentData().toInt());
  const int lesson = lessons_->currentData().toInt();
  if (model_->hasDetails()) {
    if (lesson == kToday) {
      // Written in the same form as the attempts' own dates, since the two are compared as text.
      const std::string today =
          QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString();
      std::vector<std::size_t> attempts;
      for (std::size_t i = 0; i < model_->attempts().size(); ++i) {
        if (model_->attempts()[i].Date() == today) {
          attempts.push_back(i);
        }
      }
      filter.entries = model_->EntriesOf(attempts);
    } else if (const journal::Lesson* chosen = LessonAt(lesson)) {
      filter.entries = model_->EntriesOf(chosen->attempts);
    }
  }
  return filter;
}

// Fills the page of the tasks. Without attempts it shows only an explanation and ends early; the
// export actions are set before that, so that they disappear as well.
void JournalWindow::RefreshTasks() {
  for (QAction* action : attemptsExports_) {
    action->setVisible(model_->hasDetails());
  }
  if (!model_->hasDetails()) {
    tasks_->setRowCount(0);
    lostLine_->hide();
    lostList_->hide();
    tasksNote_->setText(
        QStringLiteral(
            "Подробностей попыток нет: их пишет программа теста в файл %1 рядом с "
            "%2, начиная с этой версии. Разбор заданий появится, когда ученики пройдут тест.")
            .arg(QFileInfo(Qs(record::DetailsFilePath(path_.toStdString()))).fileName(),
                 FileName(path_)));
    return;
  }
  // Brings the sums up to date first, as the table and the note below are both drawn from them.
  SumTasks();
  const journal::TestVersion* analysed = model_->tests().Analysed();
  tasks_->Show(taskSums_->Sums(), analysed != nullptr ? analysed->test : nullptr);
  // Attempts the results file has no record of (a save cut off, a record lost): named, so the
  // teacher can look for them.
  QStringList lost;
  // Attempts are listed here whatever the filter is, since without a record there is nothing to
  // filter them by.
  for (const std::size_t i : model_->Unpaired()) {
    const record::Details& a = model_->attempts()[i];
    lost << QStringLiteral("%1 %2, %3, %4 %5, %6: %7 из %8 — нет записи в %9")
                .arg(Qs(a.surname), Qs(a.firstName), Qs(a.klass), Qs(a.Date()), Qs(a.StartTime()),
                     Qs(a.computer))
                .arg(a.right)
                .arg(a.total)
                .arg(FileName(path_));
  }
  lost_->setText(lost.join(QLatin1Char('\n')));
  // The link's target is a mere placeholder: the label's linkActivated signal is what counts. The
  // label is rich text, so the file name is escaped lest a character such as "&" be read as
  // markup.
  lostLine_->setText(
      QStringLiteral("%1 без записи в %3: <a href=\"#\">%2</a>")
          .arg(CountOf(static_cast<int>(lost.size()), "попытка", "попытки", "попыток"),
               showLost_ ? QStringLiteral("скрыть") : QStringLiteral("показать"),
               FileName(path_).toHtmlEscaped()));
  lostLine_->setVisible(!lost.isEmpty());
  lostList_->setVisible(!lost.isEmpty() && showLost_);
  tasksNote_->setText(
      QStringLiteral("По %1 попыткам показанных строк: сколько раз выбран каждый ответ, "
                     "правильный — зелёным; красным — задание, которое решили хуже всех.%2")
          .arg(taskSums_->added())
          .arg(analysed != nullptr && analysed->test != nullptr
                   ? QStringLiteral(" Щелчок по заданию покажет, кто какой ответ выбрал.")
                   : QString()));
}

// Keeps sums between calls and adds only the attempts that are new, so an arriving record does not
// cost a count of the whole file. It starts over when sums already made can no longer hold.
void JournalWindow::SumTasks() {
  const journal::AnalysedTest test = model_->Analysed();
  const std::vector<record::Details>& attempts = model_->attempts();
  // Remembers the generation the sums belong to and clears the marks with them: marks left behind
  // would make attempts look counted that are not.
  const auto afresh = [&] {
    taskSums_.emplace(test);
    taskSumsOf_ = model_->shownGeneration();
    summed_.clear();
  };
  if (!taskSums_ || taskSumsOf_ != model_->shownGeneration() || !taskSums_->Of(test)) {
    afresh();
  }
  // Here the attempts are summed in order, so the number summed is also the next index: with 120
  // summed and 123 present, numbers 120 to 122 are added. summed_ is not kept in this branch;
  // setting a filter raises the generation and starts afresh.
  if (!model_->filter().Any()) {
    // Every attempt is shown: those past the ones summed arrived since.
    if (taskSums_->added() > attempts.size()) {
      afresh();
    }
    for (std::size_t i = taskSums_->added(); i < attempts.size(); ++i) {
      taskSums_->Add(attempts[i], i);
    }
    return;
  }
  // Those shown now that were not summed are added, as long as every one summed is still shown
  // (a pupil's earlier attempt leaves the rows of the latest ones).
  const std::vector<std::size_t> shown = model_->AttemptsShown();
  // The new places are false, that is, not summed yet.
  summed_.resize(attempts.size());
  std::size_t still = 0;
  for (const std::size_t i : shown) {
    still += summed_[i] ? 1 : 0;
  }
  // With 0, 1 and 2 summed and 1, 2 and 3 shown, only two of the three summed are still there.
  // Sums can be added to but nothing is taken out of them, so all are counted again.
  if (still != taskSums_->added()) {
    afresh();
    summed_.resize(attempts.size());
  }
  for (const std::size_t i : shown) {
    if (!summed_[i]) {
      summed_[i] = true;
      taskSums_->Add(attempts[i], i);
    }
  }
}

// Runs whenever the rows shown change, and refreshes the tasks, the notices, the summary and the
// count of lines that are no records from the model's present state.
void JournalWindow::RefreshSummary() {
  RefreshTasks();
  RefreshNotice();
  summary_->SetSummary(model_->Summary(), model_->filter().attempts);
  const std::size_t notes = model_->NotesShown();
  totals_->setText(notes == 0 ? QString()
                              : QStringLiteral("Строк, которые не являются записями: %1 "
                                               "(выделены красным).")
                                    .arg(notes));
  totals_->setVisible(notes != 0);
}

// Finds the format by its option; an unknown one gives false without a message, since nothing was
// attempted.
bool JournalWindow::Export(std::string_view option, const QString& path) {
  const ExportFormat* format = FindExport(option);
  return format != nullptr && Export(*format, path);
}

bool JournalWindow::Export(const ExportFormat& format, const QString& path) {
  const ExportBytes made = format.build(Sheet());
  // Empty bytes are the sign of failure here, with the reason in error; no file is touched in that
  // case.
  if (made.bytes.empty()) {
    ShowExportError(Qs(made.error));
    return false;
  }
  return WriteExport(path, made.bytes);
}

// Shows the outcome either way: the green bar with the path on success, the message box on
// failure. It returns whether the file was written.
bool JournalWindow::WriteExport(const QString& path, const std::string& bytes) {
  const journal::ExportOutcome written =
      journal::WriteExport(QDir::toNativeSeparators(path).toStdString(), bytes,
                           QDir::toNativeSeparators(path_).toStdString());
  if (!written.ok) {
    ShowExportError(Qs(written.message));
    return false;
  }
  const QFileInfo file(path);
  savedFolder_ = file.absolutePath();
  saved_->setText(
      QStringLiteral("Сохранено: %1").arg(QDir::toNativeSeparators(file.absoluteFilePath())));
  savedBar_->show();
  return true;
}

void JournalWindow::ShowExportError(const QString& text) {
  savedBar_->hide();  // it told of an earlier export
  // One box is made at the first error and used again, so repeated failures replace the text and
  // do not pile up windows.
  if (exportError_ == nullptr) {
    exportError_ =
        new QMessageBox(QMessageBox::Warning, windowTitle(), QString(), QMessageBox::Ok, this);
  }
  exportError_->setWindowTitle(windowTitle());
  exportError_->setText(text);
  exportError_->open();  // not waited for: the table, sums and tabs stay as they are
}

QStringList JournalWindow::RecentFiles() {
  QSettings settings;
  QStringList recent = settings.value(QStringLiteral("recentFiles")).toStringList();
  const QString last = settings.value(QStringLiteral("lastFile")).toString();  // older versions
  // The single name is used only while there is no list; once a file has been opened, the list is
  // stored and takes over.
  if (recent.isEmpty() && !last.isEmpty()) {
    recent << last;
  }
  return recent;
}

void JournalWindow::RefreshRecentMenu() {
  recentMenu_->clear();
  for (const QString& file : RecentFiles()) {
    QAction* action = recentMenu_->addAction(QDir::toNativeSeparators(file));
    // Tested when the menu is built, so a file on a drive plugged in later stays grey until the
    // menu is refreshed.
    action->setEnabled(QFileInfo::exists(file));
    connect(action, &QAction::triggered, this, [this, file] { OpenFile(file); });
  }
  recentMenu_->setEnabled(!recentMenu_->isEmpty());
}

// Only suggests a path, which the teacher can change in the dialog. If the documents folder is
// unknown or not there, the home folder is used.
QString JournalWindow::ExportPath(const QString& extension, const QString& nameEnd) const {
  // The teacher's own documents, never the pupils' results folder, with the class and the day.
  const QString klass = classes_->currentData().toString();
  QString name =
      QStringLiteral("Результаты %1 %2%3.%4")
          .arg(klass.isEmpty() ? QStringLiteral("все классы") : klass,
               QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), nameEnd, extension);
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    folder = QDir::homePath();
  }
  // Only the name is cleaned of characters Windows forbids, not the folder, whose separators must
  // stay: a class "7/1" becomes "7_1" and does not point into a subfolder.
  return QDir(folder).filePath(
      name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_")));
}

// Asks for the test and then for the place to write to, suggesting a path derived from the test's;
// cancelling either dialog ends it with nothing written.
void JournalWindow::PublishForClass() {
  const QString gift = QFileDialog::getOpenFileName(
      this, QStringLiteral("Опубликовать для класса: файл теста"),
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
      QStringLiteral("Файлы тестов (*.gift);;Все файлы (*)"));
  if (gift.isEmpty()) {
    return;
  }
  const QString offered = QString::fromStdString(
      journal::PublishedPathOf(QDir::toNativeSeparators(gift).toStdString()));
  const QString out =
      QFileDialog::getSaveFileName(this, QStringLiteral("Куда записать опубликованный тест"),
                                   offered, QStringLiteral("Опубликованные тесты (*.mtest)"));
  if (!out.isEmpty()) {
    Publish(out, gift);
  }
}

// Works without dialogs of its own, so it can be called with both paths known. The text shown on
// success is the one the publishing returned.
bool JournalWindow::Publish(const QString& outPath, const QString& giftPath) {
  const journal::PublishOutcome outcome =
      journal::PublishTest(QDir::toNativeSeparators(outPath).toStdString(),
                           QDir::toNativeSeparators(giftPath).toStdString());
  if (!outcome.ok) {
    ShowExportError(QString::fromStdString(outcome.message));
    return false;
  }
  savedFolder_ = QFileInfo(outPath).absolutePath();
  saved_->setText(QString::fromStdString(outcome.message));
  savedBar_->show();
  return true;
}

// NotYetTaken makes the text, and this only chooses between a warning and plain information by its
// problem flag.
void JournalWindow::ShowNotYetTaken() {
  const QString list = QFileDialog::getOpenFileName(
      this, QStringLiteral("Список класса: «Фамилия Имя» в каждой строке"),
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
      QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)"));
  if (list.isEmpty()) {
    return;
  }
  bool problem = false;
  const QString text = NotYetTaken(list, &problem);
  if (problem) {
    QMessageBox::warning(this, windowTitle(), text);
  } else {
    QMessageBox::information(this, windowTitle(), text);
  }
}

// Returns the whole answer as text and opens no dialog. problem may be null; it is set to false
// first and to true by refuse, so it is right on every way out.
QString JournalWindow::NotYetTaken(const QString& listPath, bool* problem) const {
  if (problem != nullptr) {
    *problem = false;
  }
  const auto refuse = [problem](const QString& text) {
    if (problem != nullptr) {
      *problem = true;
    }
    return text;
  };
  QFile file(listPath);
  if (!file.open(QIODevice::ReadOnly)) {
    return refuse(QStringLiteral("Список класса нельзя прочитать: %1")
                      .arg(QDir::toNativeSeparators(listPath)));
  }
  // The check reads these bytes through a view, so the array has to live until the call has
  // returned.
  const QByteArray bytes = file.readAll();
  const journal::Filter& filter = model_->filter();
  const journal::ClassListCheck check = journal::NotYetTaken(
      model_->document(), std::string_view(bytes.constData(), bytes.size()), filter);
  if (!check.problem.empty()) {
    return refuse(
        QStringLiteral("%1\n\n%2").arg(QDir::toNativeSeparators(listPath), Qs(check.problem)));
  }
  // A list in which no pupil was found would otherwise report that all of them had taken the test.
  if (check.listed == 0) {
    return refuse(QStringLiteral("%1\n\nВ списке класса нет ни одного ученика: в каждой строке "
                                 "файла — фамилия и имя ученика.")
                      .arg(QDir::toNativeSeparators(listPath)));
  }
  // Where it was looked for: the class and the lesson (or today) the filter chose.
  const QString klass = Qs(filter.klass);
  QString which = klass.isEmpty() ? QStringLiteral("во всех классах")
                                  : QStringLiteral("в классе %1").arg(klass);
  // The wording names the lesson only when the filter really used one; a choice in the list alone
  // does not show that the entries were limited.
  if (filter.entries != nullptr) {
    const int lesson = lessons_->currentData().toInt();
    if (lesson == kToday) {
      which += QStringLiteral(", сегодня");
    } else if (const journal::Lesson* chosen = LessonAt(lesson)) {
      which += QStringLiteral(", на уроке %1").arg(Qs(chosen->title));
    }
  }
  if (check.missing.empty()) {
    return QStringLiteral("Все ученики из списка прошли тест (%1).").arg(which);
  }
  QString text =
      QStringLiteral("Ещё не прошли тест (%1): %2.\n\n").arg(which).arg(check.missing.size());
  for (const journal::NotTaken& pupil : check.missing) {
    // The pupil counts as missing here but has records in other classes, perhaps through a
    // mistyped class; naming them lets the teacher tell the two cases apart.
    QStringList elsewhere;
    for (const std::string& other : pupil.elsewhere) {
      elsewhere << (other.empty() ? QStringLiteral("без класса")
                                  : QStringLiteral("в %1").arg(Qs(other)));
    }
    text += Qs(pupil.name) +
            (elsewhere.isEmpty()
                 ? QString()
                 : QStringLiteral(" — есть запись %1").arg(elsewhere.join(QStringLiteral(", ")))) +
            QLatin1Char('\n');
  }
  return text;
}

// Any code but 0 is a failure and its message is shown; on success the bar names the PDF as it
// does for an export.
bool JournalWindow::SaveTestPdf(const QString& testPath, const QString& pdfPath) {
  const TestPrintOutcome printed =
      PrintTestFileToPdf(QDir::toNativeSeparators(testPath).toStdString(),
                         QDir::toNativeSeparators(pdfPath).toStdString());
  if (printed.code != 0) {
    ShowExportError(Qs(printed.message));
    return false;
  }
  const QFileInfo file(pdfPath);
  savedFolder_ = file.absolutePath();
  saved_->setText(
      QStringLiteral("Сохранено: %1").arg(QDir::toNativeSeparators(file.absoluteFilePath())));
  savedBar_->show();
  return true;
}

// Loads the test before asking about a printer, so a file that cannot be used is reported first.
// Without a printer it offers to save a PDF instead.
void JournalWindow::PrintTestFile() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    folder = QDir::homePath();
  }
  const QString testPath =
      QFileDialog::getOpenFileName(this, QStringLiteral("Напечатать тест"), folder,
                                   QStringLiteral("Файлы тестов (*.gift *.mtest);;Все файлы (*)"));
  if (testPath.isEmpty()) {
    return;
  }
  const content::TestFile file =
      content::LoadTestFile(QDir::toNativeSeparators(testPath).toStdString());
  if (!file.Runnable()) {
    ShowExportError(Qs(TestFileProblem(file)));
    return;
  }
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("Принтер не установлен. Сохранить тест в PDF?")) ==
        QMessageBox::Yes) {
      // The suggested name stands beside the test: "Алгебра 7.gift" gives "Алгебра 7 для
      // печати.pdf".
      const QFileInfo test(testPath);
      const QString pdf = QFileDialog::getSaveFileName(
          this, QStringLiteral("Сохранить тест в PDF"),
          test.absoluteDir().filePath(test.completeBaseName() + QStringLiteral(" для печати.pdf")),
          QStringLiteral("PDF (*.pdf)"));
      if (!pdf.isEmpty()) {
        SaveTestPdf(testPath, pdf);
      }
    }
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  // The name under which the job appears in the print queue.
  printer.setDocName(Qs(file.Title()));
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) {
    PrintTest(file.read.test, Qs(file.Title()), printer);
  }
}

// Every export action ends here; the format supplies the dialog's texts and the ending of the
// suggested name.
void JournalWindow::ExportAs(const ExportFormat& format) {
  const QString chosen = QFileDialog::getSaveFileName(
      this, QString::fromUtf8(format.dialogTitle),
      ExportPath(QString::fromUtf8(format.extension), QString::fromUtf8(format.nameEnd)),
      QString::fromUtf8(format.dialogFilter));
  if (!chosen.isEmpty()) {
    Export(format, chosen);
  }
}

// Collects what the window shows into one value for exports and printing. Document, test and
// attempts are pointed to and not copied, so the result has to be used before the model changes.
SheetContent JournalWindow::Sheet() const {
  SheetContent content;
  content.document = &model_->document();
  content.rows = model_->rows();
  content.filter = model_->filter();
  content.fileName = QFileInfo(path_).fileName();
  // A single open file leaves files_ empty, which still makes one.
  content.files = files_.isEmpty() ? 1 : static_cast<std::size_t>(files_.size());
  content.tasks = model_->TasksShown();
  if (const journal::TestVersion* analysed = model_->tests().Analysed()) {
    content.test = analysed->test.get();
  }
  content.testTitle = Qs(model_->tests().Title());
  content.shown = model_->RowsShown();
  // The title is given only when the filter marks entries and a lesson is chosen. For today
  // LessonAt gives null, so no lesson is named.
  if (const journal::Lesson* lesson = LessonAt(lessons_->currentData().toInt());
      content.filter.entries != nullptr && lesson != nullptr) {
    content.lesson = Qs(lesson->title);
  }
  return content;
}

void JournalWindow::resizeEvent(QResizeEvent* event) {
  FitSplit(event->size().width());
  QMainWindow::resizeEvent(event);
}

// Compares the window's width with what table and summary need side by side, and stacks them if it
// is less. Called on each resize and whenever a column was widened for the sort arrow.
void JournalWindow::FitSplit(int windowWidth) {
  // The summary folds under the table where there is no room beside it.
  const QMargins margins = centralWidget()->layout()->contentsMargins();
  const int beside = table_->horizontalHeader()->length() + 4 +
                     table_->verticalScrollBar()->sizeHint().width() + 2 * table_->frameWidth() +
                     split_->handleWidth() + summary_->minimumWidth() + margins.left() +
                     margins.right();
  const bool fits = windowWidth >= beside;
  split_->setOrientation(fits ? Qt::Horizontal : Qt::Vertical);
  if (fits) {
    // The table gets what its columns need, the summary the rest.
    const int table = beside - summary_->minimumWidth() - margins.left() - margins.right() -
                      split_->handleWidth();
    // With a window of 1000, a need of 900 and a summary of at least 250, the spare 100 goes to
    // the summary, which gets 350. The table's size is the need less the summary, the margins and
    // the handle.
    split_->setSizes({table, windowWidth - beside + summary_->minimumWidth()});
  }
}

void JournalWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Judges by the first address alone; with an empty list value(0) gives an empty URL, which is
  // not a local file.
  if (event->mimeData()->hasUrls() && event->mimeData()->urls().value(0).isLocalFile()) {
    event->acceptProposedAction();
  }
}

void JournalWindow::dropEvent(QDropEvent* event) {
  QStringList files;
  // What is not a local file is passed over, so a mixed drop still opens the files it contains.
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
      files << url.toLocalFile();
    }
  }
  if (!files.isEmpty()) {
    OpenFiles(files);
    event->acceptProposedAction();
  }
}

// Names the test when one is known, and then the file's path or, for a merged class, the number of
// files.
void JournalWindow::RefreshTitle() {
  if (path_.isEmpty()) {
    setWindowTitle(QStringLiteral("Журнал результатов"));
    return;
  }
  const QString title = Qs(model_->tests().Title());
  if (!files_.isEmpty()) {
    const QString count = Qs(journal::FilesCount(static_cast<std::size_t>(files_.size())));
    // Title and count go into one arg call, which fills both places in a single pass, so a title
    // that itself contains "%2" is shown as written.
    setWindowTitle(title.isEmpty()
                       ? QStringLiteral("Журнал результатов — %1").arg(count)
                       : QStringLiteral("Журнал результатов — тест «%1» — %2").arg(title, count));
    return;
  }
  setWindowTitle(
      title.isEmpty()
          ? QStringLiteral("Журнал результатов — %1").arg(QDir::toNativeSeparators(path_))
          : QStringLiteral("Журнал результатов — тест «%1» — %2")
                .arg(title, QDir::toNativeSeparators(path_)));
}

// The action's text and tooltip contain the file's name, so this is called again for each single
// file opened.
void JournalWindow::NameGatherAction() {
  gather_->setText(QStringLiteral("Собрать в %1").arg(FileName(path_)));
  gather_->setToolTip(
      QStringLiteral("Дописать в %1 результаты, которые ученики сохранили отдельными файлами")
          .arg(FileName(path_)));
}

// Opens a list of who chose what for one task. The row is checked against the sums the table
// shows, as a click outside them has no task to tell of.
void JournalWindow::ShowChoosers(int row, int option) {
  if (row < 0 || row >= static_cast<int>(tasks_->sums().size())) {
    return;
  }
  const journal::TaskSums& task = tasks_->sums()[static_cast<std::size_t>(row)];
  const journal::AnalysedTest analysed = model_->Analysed();
  // Drawn from the attempts of the rows shown, the same set the sums count, so the names match the
  // figures in the table.
  auto* choosers = new TaskChoosers(task, tasks_->test(), model_->attempts(),
                                    journal::ChoosersOf(model_->attempts(), model_->AttemptsShown(),
                                                        analysed, task.variant, task.task),
                                    option, this);
  // The dialog does not block the window and deletes itself when closed, so no pointer to it is
  // kept.
  choosers->setAttribute(Qt::WA_DeleteOnClose);
  choosers->setObjectName(QStringLiteral("Choosers"));
  choosers->open();
}

}  // namespace journalapp
