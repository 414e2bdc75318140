/*
 * Keeps the rows of a growing document filtered, ordered and summed without starting over for each
 * change. Reset, SetFilter and Rebuild make the rows and tallies afresh; Append and Widen change
 * single rows and tell a RowObserver of each. Index numbers the class spellings and must have
 * covered an entry before that entry is admitted or counted. Pupils are told apart on a second
 * thread, so the sums can be had before the pupils are known, and SumPupils adds them afterwards.
 * What changes the document or needs the pupils joins that thread first.
 */
#include "Table.h"

#include <algorithm>
#include <array>
#include <thread>

#include "Collation.h"

namespace journal {

namespace {

// The filter's search alone: the class and the variant are checked by the table itself.
Filter SearchOf(const Filter& filter) {
  Filter search;
  search.search = filter.search;
  return search;
}

}  // namespace

// The counting thread uses members of the table, and destroying a std::thread that is still
// joinable ends the program.
Table::~Table() {
  WaitForAttempts();
}

void Table::WaitForAttempts() const {
  // Once joined, the thread is no longer joinable, so further calls return at once.
  if (counting_.joinable()) {
    counting_.join();
  }
}

void Table::Reset(Document document) {
  WaitForAttempts();  // the count under way reads the document this replaces
  document_ = std::move(document);
  attempts_ = {};
  // Relaxed is enough here, as the thread that sets the flag again is started only afterwards.
  attemptsKnown_.store(false, std::memory_order_relaxed);
  // Pupils are counted on a thread of their own while the classes and the rows are made.
  counting_ = std::thread([this] {
    attempts_.Extend(document_);
    // Release pairs with the acquire loads in Rebuild and SumPupils: whoever sees true also sees
    // attempts_ filled.
    attemptsKnown_.store(true, std::memory_order_release);
    // The callback runs on the counting thread, so it must not call anything that joins this
    // thread, such as Append or SetFilter.
    if (onCounted_) {
      onCounted_();
    }
  });
  spellings_.clear();
  spelling_.clear();
  rawSpelling_.clear();
  classKeys_.clear();
  class_.clear();
  spellingOf_.clear();
  // New keys have to be in place before Index, which extends them over the new document.
  if (column_) {
    keys_ = std::make_unique<SortKeys>(*column_, ascending_);
  }
  Index(0);
  if (filter_.attempts != Attempts::All) {
    WaitForAttempts();  // one attempt a pupil needs to know the pupils
  }
  Rebuild();
}

void Table::Index(std::size_t from) {
  const auto& entries = document_.entries();
  // A sixteenth is kept spare, so 1600 entries reserve 1700 and a few appended lines cause no
  // reallocation.
  if (spellingOf_.capacity() < entries.size()) {
    spellingOf_.reserve(entries.size() + entries.size() / 16);
  }
  // The last few ways a class was written are looked at before the table of all of them: a
  // class's records stand together, and a school has few classes.
  struct Recent {
    std::string raw;  // the bytes in the file and the encoding, as in `rawSpelling_`
    std::uint32_t spelling = 0;
  };
  std::array<Recent, 8> recent;
  std::size_t recents = 0;
  // Takes the bytes from scratch_, which must still hold the class just looked up. The slots are
  // used in a ring: the ninth spelling remembered overwrites slot 0.
  const auto remember = [&](std::uint32_t spelling) {
    Recent& slot = recent[recents++ % recent.size()];
    slot.raw = scratch_;
    slot.spelling = spelling;
  };
  for (std::size_t i = from; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (!e.isRecord) {
      // A placeholder that keeps spellingOf_ aligned with the entries; Admits and Count return for
      // a line that is no record before they read it.
      spellingOf_.push_back(0);
      continue;
    }
    const std::string_view bytes = document_.Raw(e.record.klass);
    const char encoding = e.record.klass.utf8 ? '\1' : '\0';
    const auto known =
        recent.begin() + static_cast<std::ptrdiff_t>(std::min(recents, recent.size()));
    const auto seen = std::find_if(recent.begin(), known, [&](const Recent& r) {
      return r.raw.size() == bytes.size() + 1 && r.raw.back() == encoding &&
             std::string_view(r.raw).substr(0, bytes.size()) == bytes;
    });
    if (seen != known) {
      ++spellings_[seen->spelling].records;
      spellingOf_.push_back(seen->spelling);
      continue;
    }
    // Decoded once for each way a class is written in the file.
    scratch_.assign(bytes);
    scratch_ += encoding;
    auto raw = rawSpelling_.find(scratch_);
    if (raw != rawSpelling_.end()) {
      ++spellings_[raw->second].records;
      spellingOf_.push_back(raw->second);
      remember(raw->second);
      continue;
    }
    // Different bytes may decode to the same text, so the text is looked up too before a new
    // spelling is made.
    std::string text = document_.Text(e.record.klass);
    auto spelling = spelling_.find(text);
    if (spelling == spelling_.end()) {
      spelling = spelling_.emplace(text, static_cast<std::uint32_t>(spellings_.size())).first;
      auto [klass, added] =
          class_.try_emplace(ClassKey(text), static_cast<std::uint32_t>(classKeys_.size()));
      if (added) {
        // A class's number is its index in both lists, so they grow together.
        classKeys_.push_back(klass->first);
        byClass_.emplace_back();
      }
      // Lands at the index given to spelling_ above, which was the size of the list before this
      // push.
      spellings_.push_back({std::move(text), klass->second, 0});
    }
    rawSpelling_.emplace(scratch_, spelling->second);
    ++spellings_[spelling->second].records;
    spellingOf_.push_back(spelling->second);
    remember(spelling->second);
  }
  if (keys_) {
    keys_->Extend(document_);
  }
}

void Table::Rebuild() {
  rows_.clear();
  chosen_.clear();
  all_ = {};
  byClass_.assign(classKeys_.size(), {});
  byVariant_.clear();
  notes_ = 0;
  rowsOf_.clear();
  rowsInVariant_.clear();
  // Read once for the whole rebuild, so that Count takes the pupils of all the rows or of none; in
  // the latter case SumPupils adds them later.
  pupilsSummed_ = attemptsKnown_.load(std::memory_order_acquire);
  // Kept in searchFilter_ because Append and Widen build their matchers from it.
  const Matcher search(searchFilter_ = SearchOf(filter_));
  wantedClass_ = filter_.klass.empty() ? std::string() : ClassKey(filter_.klass);
  const auto& entries = document_.entries();
  rows_.reserve(entries.size() + entries.size() / 16);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!Admits(i, search)) {
      continue;
    }
    if (filter_.attempts != Attempts::All) {
      // The entry held for a pupil is always an earlier one. With entries 3 and 7 of one pupil, 3
      // is held first and 7 replaces it only if Displaces says so.
      const auto [held, fresh] = chosen_.try_emplace(attempts_.pupil(i), i);
      if (!fresh && Displaces(filter_.attempts, entries[held->second].record, entries[i].record)) {
        held->second = i;
      }
      continue;
    }
    rows_.push_back(i);
  }
  // These come by pupil, not by entry, hence the sort below even when no column is chosen.
  if (filter_.attempts != Attempts::All) {
    for (const auto& [pupil, entry] : chosen_) {
      rows_.push_back(entry);
    }
  }
  if (keys_) {
    keys_->SortRows(document_, rows_);
  } else if (filter_.attempts != Attempts::All) {
    std::sort(rows_.begin(), rows_.end());
  }
  for (const std::size_t i : rows_) {
    Count(i, 1);
  }
}

// Checks everything in the filter but the choice of one attempt a pupil, which the callers make.
// Variant 0 and an empty class let any through, and the text search comes last, after the plain
// comparisons.
bool Table::Admits(std::size_t entry, const Matcher& search) const {
  const Entry& e = document_.entries()[entry];
  if (!e.isRecord) {
    return !filter_.Any();
  }
  if (!filter_.Marks(entry)) {
    return false;
  }
  if (filter_.variant != 0 && e.record.variant != filter_.variant) {
    return false;
  }
  if (!wantedClass_.empty() && classKeys_[spellings_[spellingOf_[entry]].klass] != wantedClass_) {
    return false;
  }
  return search.Passes(document_, e);
}

// The entry must not be among the rows yet. The observer hears the place while the rows are still
// without it, and again once the row and the sums are both in.
void Table::Insert(std::size_t entry, RowObserver& observer) {
  const auto at = std::upper_bound(rows_.begin(), rows_.end(), entry,
                                   [this](std::size_t x, std::size_t y) { return Before(x, y); });
  const auto place = static_cast<std::size_t>(at - rows_.begin());
  observer.Inserting(place);
  rows_.insert(at, entry);
  Count(entry, 1);
  observer.Inserted();
}

// True means the observer was told of each row that changed. False means the table was reset
// without a word to the observer, so the caller has to show everything anew.
bool Table::Append(std::string_view more, RowObserver& observer) {
  if (more.empty()) {
    return true;
  }
  WaitForAttempts();
  const std::size_t settled = document_.settled();
  const auto& entries = document_.entries();
  for (std::size_t i = settled; i < entries.size(); ++i) {
    if (entries[i].isRecord) {
      // A record whose last line end was still to come: everything is counted afresh.
      document_.Append(more);
      // Reset takes its document by value, so the document is moved out before the member is
      // assigned again.
      Reset(std::move(document_));
      return false;
    }
  }
  // The lines read half-written last time go, to be read again whole.
  for (std::size_t i = entries.size(); i-- > settled;) {
    if (!rows_.empty() && std::binary_search(rows_.begin(), rows_.end(), i,
                                             [this](auto x, auto y) { return Before(x, y); })) {
      const std::size_t place = PlaceOf(i);
      observer.Removing(place);
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(place));
      Count(i, -1);
      observer.Removed();
    }
  }
  document_.Append(more);
  attempts_.Truncate(settled);
  // The entries cut off are no records, as checked above, so no spelling's count has to be taken
  // back.
  spellingOf_.resize(settled);
  if (keys_) {
    keys_->Truncate(settled);
  }
  attempts_.Extend(document_);
  const std::size_t before = settled;
  // Must come before the rows are inserted: their place needs the sort keys and their count needs
  // the class.
  Index(before);
  const Matcher search(searchFilter_);
  for (std::size_t i = before; i < entries.size(); ++i) {
    if (!Admits(i, search)) {
      continue;
    }
    if (filter_.attempts != Attempts::All) {
      const auto [held, fresh] = chosen_.try_emplace(attempts_.pupil(i), i);
      if (!fresh) {
        if (!Displaces(filter_.attempts, entries[held->second].record, entries[i].record)) {
          continue;
        }
        // The pupil's row shown so far gives way to this attempt.
        const std::size_t place = PlaceOf(held->second);
        observer.Removing(place);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(place));
        Count(held->second, -1);
        observer.Removed();
        held->second = i;
      }
    }
    Insert(i, observer);
  }
  return true;
}

void Table::SetFilter(Filter filter) {
  // The rebuild may need the pupils to choose attempts, and after the wait it can sum them
  // straight away.
  WaitForAttempts();
  filter_ = std::move(filter);
  Rebuild();
}

// Handles a filter that differs only by marking more entries, without a rebuild. On false, the
// filter, rows and sums are as they were. From marks on 2 and 5 to marks on 2, 5 and 9, only 9 is
// tested and inserted; marks on 2 and 9 are refused, since 5 would have to go.
bool Table::Widen(Filter filter, RowObserver& observer) {
  if (filter.klass != filter_.klass || filter.variant != filter_.variant ||
      filter.search != filter_.search || filter.attempts != Attempts::All ||
      filter_.attempts != Attempts::All || filter.entries == nullptr ||
      filter_.entries == nullptr) {
    return false;
  }
  WaitForAttempts();
  const std::size_t count = document_.entries().size();
  std::vector<std::size_t> added;
  for (std::size_t i = 0; i < count; ++i) {
    const bool was = filter_.Marks(i);
    const bool is = filter.Marks(i);
    if (was && !is) {
      return false;
    }
    if (is && !was) {
      added.push_back(i);
    }
  }
  filter_ = std::move(filter);
  // The search and the class are the same as before, so searchFilter_ and wantedClass_ still hold.
  const Matcher search(searchFilter_);
  for (const std::size_t i : added) {
    if (!Admits(i, search)) {
      continue;
    }
    Insert(i, observer);
  }
  return true;
}

// The same rows stay, so the sums need no work. With no column the rows go back to the document's
// order.
void Table::SetOrder(std::optional<Column> column, bool ascending) {
  column_ = column;
  ascending_ = ascending;
  keys_.reset();
  if (column) {
    keys_ = std::make_unique<SortKeys>(*column, ascending);
    keys_->Extend(document_);
    keys_->SortRows(document_, rows_);
  } else {
    std::sort(rows_.begin(), rows_.end());
  }
}

// Halves its way through the rows, so they must be sorted by Before. For an entry that is not a
// row it gives the place where one would go, so callers make sure first.
std::size_t Table::PlaceOf(std::size_t entry) const {
  return static_cast<std::size_t>(
      std::lower_bound(rows_.begin(), rows_.end(), entry,
                       [this](std::size_t x, std::size_t y) { return Before(x, y); }) -
      rows_.begin());
}

// Adds an entry to the sums with sign 1 and takes it out with -1; both must see the same record,
// or the sums drift. A figure outside 0 to kMaxTasks is counted at the nearer end.
void Table::Count(std::size_t entry, int sign) {
  const Entry& e = document_.entries()[entry];
  if (!e.isRecord) {
    notes_ = static_cast<std::size_t>(static_cast<long long>(notes_) + sign);
    return;
  }
  const auto add = [&](Tally& tally) {
    tally.attempts += sign;
    tally.grades += sign * e.record.grade;
    tally.right[static_cast<std::size_t>(std::clamp(e.record.right, 0, session::kMaxTasks))] +=
        sign;
    // Counts by total rather than a single maximum, so that rows can be taken out: when the one
    // record of 12 tasks leaves, the highest total left, say 10, can still be found.
    tally.tasks[static_cast<std::size_t>(std::clamp(e.record.total, 0, session::kMaxTasks))] +=
        sign;
  };
  add(all_);
  add(byClass_[spellings_[spellingOf_[entry]].klass]);
  add(byVariant_[e.record.variant]);
  if (pupilsSummed_) {
    CountPupil(entry, sign);
  }
}

void Table::CountPupil(std::size_t entry, int sign) {
  const Entry& e = document_.entries()[entry];
  const std::uint32_t pupil = attempts_.pupil(entry);
  if (pupil >= rowsOf_.size()) {
    rowsOf_.resize(pupil + 1, 0);
  }
  // A pupil counts in a sum while one of their rows at least is in it.
  const auto rows = [sign](int& n) { return sign > 0 ? n++ == 0 : --n == 0; };
  if (rows(rowsOf_[pupil])) {
    all_.pupils += sign;
    byClass_[spellings_[spellingOf_[entry]].klass].pupils += sign;  // a pupil has one class
  }
  // The pupil fills the high 32 bits and the variant the low ones: pupil 3 with variant 2 gives 3
  // * 4294967296 + 2 = 12884901890. The cast to unsigned keeps a negative variant from spilling
  // into the pupil's half.
  const std::uint64_t inVariant =
      std::uint64_t{pupil} << 32 | static_cast<std::uint32_t>(e.record.variant);
  if (rows(rowsInVariant_[inVariant])) {
    byVariant_[e.record.variant].pupils += sign;
  }
}

// Catches up once on the rows counted before the pupils were known. The flag then makes Count keep
// the pupils itself, so no row is counted twice.
void Table::SumPupils() {
  if (pupilsSummed_ || !attemptsKnown_.load(std::memory_order_acquire)) {
    return;
  }
  pupilsSummed_ = true;
  for (const std::size_t i : rows_) {
    if (document_.entries()[i].isRecord) {
      CountPupil(i, 1);
    }
  }
}

Sums Table::SumsOf(const Tally& tally) const {
  Sums sums;
  sums.attempts = tally.attempts;
  sums.pupils = tally.pupils;
  sums.meanGrade = tally.attempts > 0 ? static_cast<double>(tally.grades) / tally.attempts : 0;
  sums.rightAnswers = tally.right;
  // Looks down from the largest total and stops at the first one in use; tasks stays 0 when no
  // record has any.
  for (int k = session::kMaxTasks; k > 0 && sums.tasks == 0; --k) {
    if (tally.tasks[static_cast<std::size_t>(k)] > 0) {
      sums.tasks = k;
    }
  }
  return sums;
}

std::vector<std::string> Table::Names() const {
  // Each class by the spelling with the most records, the first written among equals.
  std::vector<std::string> names(classKeys_.size());
  // Goes by the records of the whole document, not just the rows shown, so a change of filter
  // doesn't rename a class.
  std::vector<int> most(classKeys_.size(), 0);
  for (const Spelling& s : spellings_) {
    if (s.records > most[s.klass]) {
      most[s.klass] = s.records;
      names[s.klass] = s.text;
    }
  }
  return names;
}

Summary Table::summary() {
  SumPupils();
  Summary summary;
  summary.pupilsKnown = pupilsSummed_;
  summary.all = SumsOf(all_);
  const std::vector<std::string> names = Names();
  for (std::size_t k = 0; k < byClass_.size(); ++k) {
    // The tallies have a slot for each class of the document, and one emptied by the filter or by
    // removals is left out.
    if (byClass_[k].attempts > 0) {
      summary.byClass[names[k]] = SumsOf(byClass_[k]);
    }
  }
  for (const auto& [variant, tally] : byVariant_) {
    if (tally.attempts > 0) {
      summary.byVariant[variant] = SumsOf(tally);
    }
  }
  return summary;
}

std::vector<std::string> Table::classes() const {
  const std::vector<std::string> names = Names();
  std::vector<std::size_t> order(classKeys_.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    order[k] = k;
  }
  std::sort(order.begin(), order.end(), [this, &names](std::size_t a, std::size_t b) {
    const int byClass = CompareClasses(names[a], names[b]);
    // Names that compare equal are ordered by class key, so the result doesn't hang on which class
    // was written first.
    return byClass != 0 ? byClass < 0 : classKeys_[a] < classKeys_[b];
  });
  std::vector<std::string> classes;
  for (const std::size_t k : order) {
    classes.push_back(names[k]);
  }
  return classes;
}

}  // namespace journal
