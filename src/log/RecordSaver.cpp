/*
 * Runs queued saves on one worker thread, started by the first Save. The mutex guards the queue
 * and flags, and one condition variable serves both directions: it wakes the worker for new jobs
 * and Finish when the work is done.
 */
#include "RecordSaver.h"

namespace resultlog {

RecordSaver::~RecordSaver() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) {
    // The worker leaves its loop only once the queue is empty, so this join waits for all
    // remaining jobs.
    thread_.join();
  }
}

void RecordSaver::Save(std::string programDir, FinishedTest test, AppendOptions options,
                       Done done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back({std::move(programDir), std::move(test), std::move(options), std::move(done)});
    if (!thread_.joinable()) {
      thread_ = std::thread([this] { Run(); });
    }
  }
  changed_.notify_all();
}

bool RecordSaver::Busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return working_ || !jobs_.empty();
}

// Must not be called from a `done` callback: working_ is still true there, so the wait would never
// end.
void RecordSaver::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !working_ && jobs_.empty(); });
}

void RecordSaver::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) {
      return;  // stopping, and nothing is left to save
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    working_ = true;
    lock.unlock();
    const AppendOutcome outcome = SaveTest(job.programDir, job.test, job.options);
    if (job.done) {
      job.done(outcome);
    }
    lock.lock();
    working_ = false;
    changed_.notify_all();
  }
}

}  // namespace resultlog
