/*
 * Presents a journal::Table to Qt views and keeps in step with it the attempts read from a details
 * file, the pairing of records with attempts, and the tests the attempts came from. A whole
 * document resets the model; appended text goes through table_.Append, which reports row changes
 * back through the private RowObserver methods, so selections survive. A large details file is
 * read on a thread into a copy and taken in on the model's own thread. Views count rows, while
 * pairing, file and highlight state go by entry number, and rows() translates between the two.
 */
#include "JournalModel.h"

#include <QColor>
#include <QFileInfo>
#include <QFont>

#include <algorithm>
#include <unordered_map>

#include "ui/Strings.h"

namespace journalapp {

namespace {

using ui::Qs;

const char* DetailTitle(DetailColumn column) {
  switch (column) {
    case DetailColumn::Started:
      return "Дата и время";
    case DetailColumn::Duration:
      return "Время";
    case DetailColumn::Computer:
      return "Компьютер";
  }
  return "";
}

// Rounds to the nearest second and never splits off hours: 125.6 becomes 126 and shows as "2:06",
// 3725 shows as "62:05". A negative length means there is none to show and gives an empty string.
QString Duration(double seconds) {
  if (seconds < 0) {
    return {};
  }
  const auto whole = static_cast<long long>(seconds + 0.5);
  return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

JournalModel::JournalModel(QObject* parent) : QAbstractTableModel(parent) {
  highlight_.setSingleShot(true);
  highlight_.setInterval(kHighlightMs);
  connect(&highlight_, &QTimer::timeout, this, [this] {
    // An empty table has no last row, and index(-1, ...) would not be a valid corner for
    // dataChanged.
    if (!rows().empty()) {
      emit dataChanged(index(0, 0), index(rowCount() - 1, journal::kColumnCount - 1),
                       {Qt::BackgroundRole});
    }
  });
  // The rows of a fresh file are shown before its pupils' attempts are counted; the repeats'
  // marks and the pupils' sums follow as soon as they are.
  table_.OnAttemptsCounted([this] {
    // Queued, so the views hear of the counts from this object's event loop and not from inside
    // the table's own call. By then the rows may have been replaced, which is why emptiness is
    // tested inside the lambda.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (!rows().empty()) {
            const int surname = static_cast<int>(journal::Column::Surname);
            emit dataChanged(index(0, surname), index(rowCount() - 1, surname),
                             {Qt::DisplayRole, Qt::ForegroundRole, Qt::AccessibleTextRole});
          }
          emit attemptsCounted();
        },
        Qt::QueuedConnection);
  });
}

void JournalModel::SetDocument(journal::Document document) {
  SetMerged(std::move(document), {}, {}, {});
}

void JournalModel::SetMerged(journal::Document document, QStringList files,
                             std::vector<std::uint32_t> fileOf, std::vector<std::uint32_t> lineOf,
                             std::optional<std::vector<record::Details>> attempts) {
  // Joining waits for the thread, but the DetailsRead it queued still arrives. That call finds
  // reading_ not joinable and returns, so the copy dropped here is not looked at again.
  if (attempts && reading_.joinable()) {
    // A file's attempts still being read are no longer wanted.
    reading_.join();
    read_.reset();
    nextRead_.reset();
  }
  // The attempts and file names change inside the reset because columnCount() depends on both: the
  // details' columns and the file column may come or go here.
  beginResetModel();
  if (attempts) {
    details_.Assign(std::move(*attempts));
    ++attemptsGeneration_;
  }
  files_ = std::move(files);
  fileOf_ = std::move(fileOf);
  lineOf_ = std::move(lineOf);
  // newFrom_ is an entry number of the old document and would mark unrelated rows of the new one.
  highlight_.stop();
  table_.Reset(std::move(document));
  Repair();
  endResetModel();
  // Moving the vector out did not empty the optional, so this still tells whether attempts were
  // given. Without them the attempts already held stay, and only the pairing is redone.
  if (attempts) {
    tests_ = journal::IdentifyTests(details_.attempts(), finder_);
    identifyAfresh_ = false;
    emit detailsChanged();
  }
  emit rowsShownChanged();
}

// Refuses, changing nothing, when fewer than two files are merged, when a details reading is under
// way, or when fileOf_ no longer has one element per entry. The caller then merges everything
// afresh.
bool JournalModel::AppendMerged(std::string_view bytes, std::uint32_t file,
                                std::vector<std::uint32_t> lineOf,
                                std::vector<record::Details> attempts) {
  if (files_.size() < 2 || reading_.joinable() || fileOf_.size() != document().entries().size()) {
    return false;
  }
  // The rows' files are known before the rows come, so that each shows with its file at once.
  fileOf_.resize(fileOf_.size() + lineOf.size(), file);
  lineOf_.insert(lineOf_.end(), lineOf.begin(), lineOf.end());
  if (!bytes.empty()) {
    Append(bytes);
  }
  if (!attempts.empty()) {
    // Taken before the attempts are added: DetailsRefreshed compares it with the state after to
    // learn whether the details' columns have just appeared.
    const bool had = hasDetails();
    details_.Add(std::move(attempts));
    DetailsRefreshed(had, journal::DetailsFile::Change::Grew);
  }
  return true;
}

// Feeds the text to the table, which calls Removing, Removed, Inserting and Inserted for the rows
// it changes. firstNew_ must be set before that, because Inserting uses it as the start of the
// highlighted entries.
void JournalModel::Append(std::string_view more) {
  const std::size_t before = document().entries().size();
  firstNew_ = document().settled();
  arriving_ = false;
  if (!table_.Append(more, *this)) {
    // A record cut short at the last read was no record: the rows were counted afresh.
    beginResetModel();
    highlight_.stop();
    Repair();
    endResetModel();
  } else if (hasDetails()) {
    pairer_.AddRecords(document(), firstNew_);
  }
  if (arriving_) {
    arriving_ = false;
    emit rowsArrived();
  }
  // An equal entry count can still hide a row that gave way to another, so a running highlight
  // counts as a change too.
  if (document().entries().size() != before || highlight_.isActive()) {
    emit rowsShownChanged();
  }
}

void JournalModel::Removing(std::size_t row) {
  beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
}

void JournalModel::Removed() {
  endRemoveRows();
}

// The first insertion of an append announces the whole batch before any row moves, so listeners
// still see the old rows. If entries from 40 on are highlighted and entry 45 arrives ten seconds
// later, newFrom_ stays 40 and the timer restarts, so both stand out for another 30 seconds.
void JournalModel::Inserting(std::size_t row) {
  if (!arriving_) {
    arriving_ = true;
    emit rowsArriving();
    // Rows that just arrived stand out for a while; more arriving meanwhile join them.
    if (!highlight_.isActive()) {
      newFrom_ = firstNew_;
    }
    highlight_.start();
  }
  beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
}

void JournalModel::Inserted() {
  endInsertRows();
}

// Starts the pairing from nothing, attempts first and then the records from entry 0. The
// generation goes up even without attempts, so sums kept over the earlier rows are made again.
void JournalModel::Repair() {
  ++shownGeneration_;
  pairer_ = {};
  if (hasDetails()) {
    pairer_.AddAttempts(details_.attempts());
    pairer_.AddRecords(document(), 0);
  }
}

// With 30 records and 28 pairs this gives 2. Without attempts it gives 0 and not 30, since nothing
// is then expected to pair.
std::size_t JournalModel::RecordsWithoutDetails() const {
  if (!hasDetails()) {
    return 0;
  }
  return document().recordCount() - pairer_.pairs();
}

// Reads on the calling thread. While the other thread is reading, the request is only noted;
// emplace replaces an earlier note, so the latest one wins.
void JournalModel::RefreshDetails(const std::string& detailsPath, const std::string& own) {
  if (reading_.joinable()) {
    nextRead_.emplace(detailsPath, own);  // once the thread's reading is in
    return;
  }
  const bool had = hasDetails();
  DetailsRefreshed(had, details_.Refresh(detailsPath, own));
}

void JournalModel::RefreshDetailsSoon(const std::string& detailsPath, const std::string& own) {
  if (reading_.joinable()) {
    nextRead_.emplace(detailsPath, own);
    return;
  }
  const QFileInfo file(QString::fromStdString(detailsPath));
  // QFileInfo gives size 0 for a file that is not there, which leads to the direct reading below.
  const auto size = static_cast<std::uint64_t>(std::max<qint64>(file.size(), 0));
  // What is new past what was read, or the whole of a file shorter than that (replaced).
  const std::uint64_t toRead = size >= details_.bytesRead() ? size - details_.bytesRead() : size;
  if (toRead < kReadApartBytes || size > journal::kMaxFileBytes) {
    RefreshDetails(detailsPath, own);  // little to read, or nothing to read at all
    return;
  }
  // The thread reads on a copy, so that the rows show the attempts read so far meanwhile.
  read_ = std::make_unique<journal::DetailsFile>(details_);
  reading_ = std::thread([this, detailsPath, own] {
    readChange_ = read_->Refresh(detailsPath, own);
    QMetaObject::invokeMethod(
        this, [this] { DetailsRead(); }, Qt::QueuedConnection);
  });
}

void JournalModel::DetailsRead() {
  if (!reading_.joinable()) {
    return;  // given up for a merged class's attempts
  }
  // The join comes before read_ and readChange_ are touched: it is what makes the thread's writes
  // complete and visible here.
  reading_.join();
  const bool had = hasDetails();
  details_ = std::move(*read_);
  read_.reset();
  DetailsRefreshed(had, readChange_);
  if (nextRead_) {
    // Moved into locals and cleared first, because RefreshDetailsSoon may start another thread and
    // a later request must find nextRead_ free to fill.
    const auto [path, own] = std::move(*nextRead_);
    nextRead_.reset();
    RefreshDetailsSoon(path, own);
  }
}

// A std::thread destroyed while joinable ends the program, and the thread works on read_, so the
// destructor waits for it.
JournalModel::~JournalModel() {
  if (reading_.joinable()) {
    reading_.join();
  }
}

// Brings pairing, views and tests up to date after details_ has changed. Attempts appearing or
// vanishing reset the model, a replaced file pairs everything afresh, and a file that grew only
// adds attempts, so rows and selection stay.
void JournalModel::DetailsRefreshed(bool had, journal::DetailsFile::Change change) {
  if (change == journal::DetailsFile::Change::None) {
    return;
  }
  const bool afresh = change == journal::DetailsFile::Change::Replaced || identifyAfresh_;
  if (change == journal::DetailsFile::Change::Replaced) {
    ++attemptsGeneration_;
  }
  if (had != hasDetails()) {
    beginResetModel();  // the columns of the details come or go
    Repair();
    endResetModel();
  } else {
    if (change == journal::DetailsFile::Change::Replaced) {
      Repair();
    } else {
      pairer_.AddAttempts(details_.attempts());
    }
    if (rowCount() > 0) {
      emit dataChanged(index(0, ColumnAt(DetailColumn::Started)),
                       index(rowCount() - 1, columnCount() - 1));
    }
  }
  // Tests found so far are kept for attempts that were merely added. Replaced attempts or a
  // changed set of folders make the earlier findings void, so all are identified again.
  if (afresh) {
    tests_ = journal::IdentifyTests(details_.attempts(), finder_);
    identifyAfresh_ = false;
  } else {
    journal::IdentifyMore(tests_, details_.attempts(), finder_);
  }
  emit detailsChanged();
}

void JournalModel::FindTestsIn(std::vector<std::string> folders) {
  if (folders != finder_.folders()) {
    finder_ = journal::TestFinder(std::move(folders));
    identifyAfresh_ = true;  // looked for in the new folders at the next refresh
  }
}

// Turns the pointer back into an index by its distance from the start of the attempts, so it has
// to point into this model's own vector. Null and pointers outside that range give null.
const content::GiftTest* JournalModel::TestOf(const record::Details* attempt) const {
  const auto& all = details_.attempts();
  if (attempt == nullptr || all.empty() || attempt < all.data() ||
      attempt >= all.data() + all.size()) {
    return nullptr;
  }
  return tests_.TestOf(static_cast<std::size_t>(attempt - all.data()));
}

// The row must be in range. The pointer leads into the vector of attempts, so it must not be kept
// across a refresh, which may move or replace them.
const record::Details* JournalModel::DetailsAt(int row) const {
  const int attempt = pairer_.attemptOf(rows()[static_cast<std::size_t>(row)]);
  return attempt < 0 ? nullptr : &details_.attempts()[static_cast<std::size_t>(attempt)];
}

// Goes from attempt numbers to entry marks: with attempts {2} wanted and entry 7 paired with
// attempt 2, only element 7 is true. Each number passed must be below the count of attempts, as it
// indexes without a check.
std::shared_ptr<const std::vector<bool>> JournalModel::EntriesOf(
    const std::vector<std::size_t>& attempts) const {
  std::vector<bool> wanted(details_.attempts().size(), false);
  for (const std::size_t i : attempts) {
    wanted[i] = true;
  }
  auto entries = std::make_shared<std::vector<bool>>(document().entries().size(), false);
  for (std::size_t e = 0; e < entries->size(); ++e) {
    const int attempt = pairer_.attemptOf(e);
    (*entries)[e] = attempt >= 0 && wanted[static_cast<std::size_t>(attempt)];
  }
  return entries;
}

// Everything here is indexed by entry and not by row, so it holds whatever the filter and order
// are.
journal::Shown JournalModel::RowsShown() const {
  journal::Shown shown;
  shown.attemptNumbers = table_.attemptNumbers();
  if (hasDetails()) {
    shown.attempts = &details_.attempts();
    shown.attemptOf.resize(document().entries().size());
    for (std::size_t e = 0; e < shown.attemptOf.size(); ++e) {
      shown.attemptOf[e] = pairer_.attemptOf(e);
    }
  }
  if (fileColumn() >= 0) {
    // Each row's file as its column names it.
    for (const QString& file : files_) {
      shown.files.push_back(file.toStdString());
    }
    shown.fileOf = fileOf_;
  }
  return shown;
}

// Attempts come in row order, then the unpaired ones. A filter chooses among records, so an
// attempt without a record can only be counted when nothing is filtered.
std::vector<std::size_t> JournalModel::AttemptsShown() const {
  std::vector<std::size_t> shown;
  for (const std::size_t entry : rows()) {
    if (const int attempt = pairer_.attemptOf(entry); attempt >= 0) {
      shown.push_back(static_cast<std::size_t>(attempt));
    }
  }
  if (!filter().Any()) {
    for (const std::size_t i : pairer_.Unpaired()) {
      shown.push_back(i);
    }
  }
  return shown;
}

std::vector<journal::TaskSums> JournalModel::TasksShown() const {
  return hasDetails() ? journal::AnalyseTasks(details_.attempts(), AttemptsShown(), Analysed())
                      : std::vector<journal::TaskSums>();
}

void JournalModel::SetFilter(journal::Filter filter) {
  ++shownGeneration_;
  beginResetModel();
  table_.SetFilter(std::move(filter));
  endResetModel();
  emit rowsShownChanged();
}

void JournalModel::WidenFilter(journal::Filter filter) {
  const std::size_t rows = table_.rows().size();
  // Set before Widen, since Inserting tests it to announce the batch once. The filter is passed
  // without a move because the fallback to SetFilter still needs it.
  arriving_ = false;  // the rows stand out from the last append's first entry on, as they came
  if (!table_.Widen(filter, *this)) {
    SetFilter(std::move(filter));
    return;
  }
  if (arriving_) {
    arriving_ = false;
    emit rowsArrived();
  }
  if (table_.rows().size() != rows) {
    emit rowsShownChanged();
  }
}

const journal::Entry& JournalModel::EntryAt(int row) const {
  return document().entries()[rows()[static_cast<std::size_t>(row)]];
}

// A table's cells have no children, so a valid parent has no rows; columnCount follows the same
// rule.
int JournalModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows().size());
}

int JournalModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0
                          : journal::kColumnCount + (hasDetails() ? kDetailColumnCount : 0) +
                                (fileColumn() >= 0 ? 1 : 0);
}

// The order of the branches matters. The file column is answered first, as lines that are no
// records have a file too; those lines come next; then the details' columns; what is left are the
// record's own columns.
QVariant JournalModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) {
    return {};
  }
  const journal::Entry& e = EntryAt(index.row());
  const std::size_t entry = rows()[static_cast<std::size_t>(index.row())];
  const auto column = static_cast<journal::Column>(index.column());
  if (index.column() == fileColumn()) {
    switch (role) {
      case Qt::DisplayRole:
      case Qt::AccessibleTextRole:
      case Qt::ToolTipRole:
        return entry < fileOf_.size() ? files_.value(static_cast<int>(fileOf_[entry])) : QString();
      case Qt::BackgroundRole:
        return highlighted(index.row()) ? QVariant(QColor(214, 245, 214)) : QVariant();
      case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
      default:
        return {};
    }
  }
  if (!e.isRecord) {
    // A line that is no record, or a record cut short: marked, with its line number, its text
    // across the row (the whole of it a hover away).
    QString text = Qs(document().Text(e.text));
    // The pair goes first: replaced singly, "\r\n" would give two separators for one line break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" / "))
        .replace(QLatin1Char('\n'), QStringLiteral(" / "))
        .replace(QLatin1Char('\r'), QStringLiteral(" / "));
    switch (role) {
      case Qt::DisplayRole:
        if (index.column() == ColumnAt(journal::Column::Number)) {
          // Counted in its own file when several are merged.
          return QStringLiteral("стр. %1").arg(entry < lineOf_.size() ? lineOf_[entry] : e.line);
        }
        if (index.column() == ColumnAt(journal::Column::Surname)) {
          constexpr int kShown = 160;
          return (e.torn ? QStringLiteral("запись не дописана: ") : QStringLiteral("не запись: ")) +
                 (text.size() > kShown ? text.left(kShown) + QChar(0x2026) : text);
        }
        return {};
      case Qt::ForegroundRole:
        return QColor(150, 0, 0);
      case Qt::ToolTipRole:
      case Qt::AccessibleTextRole:
        return (e.torn ? QStringLiteral("Со строки %1 запись не дописана: ")
                       : QStringLiteral("Строка %1 не является записью результата: "))
                   .arg(entry < lineOf_.size() ? lineOf_[entry] : e.line) +
               text;
      default:
        return {};
    }
  }
  // Until the attempts are counted this is 0, which the tests for more than 1 below treat like a
  // first attempt: no mark and no grey.
  const int attempt =
      table_.attemptIfCounted(rows()[static_cast<std::size_t>(index.row())]).value_or(0);
  if (index.column() >= journal::kColumnCount) {
    const record::Details* a = DetailsAt(index.row());
    if (role == Qt::TextAlignmentRole) {
      return QVariant(Qt::AlignCenter);
    }
    // A row without an attempt shows blank cells here, yet it is still tinted while highlighted so
    // that the band runs unbroken across the row.
    if (a == nullptr ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole)) {
      return role == Qt::BackgroundRole && highlighted(index.row())
                 ? QVariant(QColor(214, 245, 214))
                 : QVariant();
    }
    switch (static_cast<DetailColumn>(index.column() - journal::kColumnCount)) {
      case DetailColumn::Started:
        return Qs(a->Date() + " " + a->StartTime());
      case DetailColumn::Duration:
        return Duration(a->Seconds());
      case DetailColumn::Computer:
        return role == Qt::ToolTipRole ? Qs(a->computer + ", " + a->account) : Qs(a->computer);
    }
    return {};
  }
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      // A pupil's later attempts are marked beside the name.
      if (column == journal::Column::Surname && attempt > 1) {
        return Qs(journal::CellText(document(), e, column)) + QStringLiteral(" · ") +
               Qs(journal::AttemptMark(attempt));
      }
      return Qs(journal::CellText(document(), e, column));
    case Qt::ForegroundRole:
      return attempt > 1 && column == journal::Column::Surname ? QVariant(QColor(90, 90, 90))
                                                               : QVariant();
    case Qt::BackgroundRole:
      return highlighted(index.row()) ? QVariant(QColor(214, 245, 214)) : QVariant();
    case Qt::TextAlignmentRole:
      return column == journal::Column::Surname || column == journal::Column::FirstName
                 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                 : QVariant(Qt::AlignCenter);
    default:
      return {};
  }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::ToolTipRole &&
      section == ColumnAt(DetailColumn::Duration)) {
    return QStringLiteral("Сколько минут и секунд шёл тест, от начала до результата");
  }
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == fileColumn()) {
    return QString::fromUtf8(journal::kFileColumnTitle);
  }
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < columnCount()) {
    return QString::fromUtf8(
        section < journal::kColumnCount
            ? journal::ColumnTitle(static_cast<journal::Column>(section))
            : DetailTitle(static_cast<DetailColumn>(section - journal::kColumnCount)));
  }
  return {};
}

// Follows Qt's protocol for a changed layout. Persistent indexes, the selection among them, are
// noted by entry number under the old order and pointed at the same entries' rows under the new
// one.
void JournalModel::sort(int column, Qt::SortOrder order) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<std::size_t> entries;
  entries.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& index : before) {
    entries.push_back(rows()[static_cast<std::size_t>(index.row())]);
  }
  // The details' columns are in the order the tests were taken: the file's.
  table_.SetOrder(column < 0 || column >= journal::kColumnCount
                      ? std::nullopt
                      : std::optional<journal::Column>(static_cast<journal::Column>(column)),
                  order == Qt::AscendingOrder);
  // Built once after the sort, so each index is found without a search through the rows; skipped
  // when no index has to move.
  std::unordered_map<std::size_t, int> rowOf;
  if (!entries.empty()) {
    for (std::size_t r = 0; r < rows().size(); ++r) {
      rowOf[rows()[r]] = static_cast<int>(r);
    }
  }
  QModelIndexList after;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    after.push_back(index(rowOf[entries[k]], before[static_cast<int>(k)].column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace journalapp
