#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "ResultLog.h"

namespace resultlog {

// Appends records on a thread of its own, one after another in the order given, so that the
// caller (the window thread) never waits on the file.
class RecordSaver {
 public:
  using Done = std::function<void(const AppendOutcome&)>;

  RecordSaver() = default;
  // Finishes every record still queued, each bounded by its wait.
  ~RecordSaver();
  RecordSaver(const RecordSaver&) = delete;
  RecordSaver& operator=(const RecordSaver&) = delete;

  // Queues one finished test; `done` runs on the saver's thread once it is saved or spooled.
  void Save(std::string programDir, FinishedTest test, AppendOptions options, Done done);
  // True while a record is queued or being saved.
  bool Busy() const;
  // Waits until every queued record is saved.
  void Finish();

 private:
  struct Job {
    std::string programDir;
    FinishedTest test;
    AppendOptions options;
    Done done;
  };
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool working_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace resultlog
