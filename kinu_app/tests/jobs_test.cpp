// Worker threads, channels, the job slot and the autosave worker: names as the system keeps
// them, results that come back, workers that end without one, and the bounded wait at the end.
#include "jobs/autosave.hpp"
#include "jobs/channel.hpp"
#include "jobs/job.hpp"
#include "jobs/thread.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

namespace kinu::app::jobs {
namespace {

using namespace std::chrono_literals;

// Polls until the job reports, at most ten seconds.
std::optional<JobNotice> wait_for(JobHandle& job) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    // An empty poll means the job is still running. The notice is returned on the first poll that
    // has one, since the job reports once.
    if (auto n = poll_job(job)) return n;
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

// The same wait for a bare channel. An empty optional means either that ten seconds went by or
// that the sender went away without a message.
template <class T>
std::optional<T> wait_for(Receiver<T>& r) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    auto m = r.try_recv();
    if (m) return std::move(*m);
    // With the sender gone nothing more can arrive, so waiting on would only use up the time
    // limit. Empty, in contrast, means try again.
    if (m.error() == RecvError::Disconnected) return std::nullopt;
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

// Holds a worker until the test lets it go.
struct Latch {
  std::mutex m;
  std::condition_variable cv;
  // Guarded by m and never set back, so a latch works once: a wait that comes after the release
  // returns at once.
  bool open = false;
  void release() {
    {
      // Setting the flag under the mutex keeps the change from falling between a waiter's test of
      // it and its going to sleep, where the wake-up would be lost.
      std::lock_guard l(m);
      open = true;
    }
    cv.notify_all();
  }
  void wait() {
    std::unique_lock l(m);
    // The predicate covers wake-ups without a release, and a release that came before the wait.
    cv.wait(l, [&] { return open; });
  }
};

// The process id keeps test runs at the same time apart, and the name keeps the tests of one run
// apart. Removing first clears what an earlier process with the same id may have left.
std::filesystem::path fresh_dir(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kinu-jobs-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(ThreadName, TheSystemKeepsFifteenBytes) {
  struct Row {
    const char* name;
    const char* kept;
  };
  // The limit counts bytes, not characters. "kinu-audio-cache" has 16 and loses its last letter.
  // In the last two rows the two-byte character starts after 14 bytes and is dropped, or after 13
  // bytes and just fits.
  const Row rows[] = {
      {"kinu-job", "kinu-job"},
      {"kinu-autosave", "kinu-autosave"},
      {"kinu-svg", "kinu-svg"},
      {"kinu-audio-cache", "kinu-audio-cach"},
      {"exactly-fifteen", "exactly-fifteen"},
      // A two-byte character across the limit is left out whole.
      {"kinu-audio-cac\xc3\xa9", "kinu-audio-cac"},
      {"kinu-audio-ca\xc3\xa9he", "kinu-audio-ca\xc3\xa9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(os_thread_name(row.name), row.kept);
  }
}

TEST(ThreadName, AWorkerRunsUnderItsName) {
  // Carries the name from the worker to the test; the future's time limit turns a worker that
  // never runs into a failure.
  std::promise<std::string> seen;
  auto future = seen.get_future();
  spawn_worker("kinu-audio-cache", "failed to spawn thread", [&](WorkerControl&) {
    // One byte more than the longest name, for the terminating null.
    char name[os_thread_name_max + 1] = {};
    seen.set_value(pthread_getname_np(pthread_self(), name, sizeof name) == 0 ? name : "");
  });
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(future.get(), "kinu-audio-cach");
}

TEST(Channel, DeliversInOrderAndReportsTheGoneSender) {
  auto [sender, receiver] = make_channel<int>();
  // Empty, not Disconnected: the sender still exists, so a message may yet come.
  EXPECT_EQ(receiver.try_recv().error(), RecvError::Empty);
  EXPECT_TRUE(sender.send(1));
  EXPECT_TRUE(sender.send(2));
  { Sender<int> gone = std::move(sender); }
  // Messages sent before the sender went are still delivered, then the end is reported.
  EXPECT_EQ(receiver.try_recv().value(), 1);
  EXPECT_EQ(receiver.try_recv().value(), 2);
  EXPECT_EQ(receiver.try_recv().error(), RecvError::Disconnected);
}

TEST(Channel, SendingToAGoneReceiverFailsQuietly) {
  auto [sender, receiver] = make_channel<int>();
  { Receiver<int> gone = std::move(receiver); }
  // The receiver was moved into a local that ended with its block, so the channel has no reader.
  // The send must tell this by its return value and not by an exception.
  EXPECT_FALSE(sender.send(1));
}

TEST(Job, ResultsBecomeNoticesAndFreeTheSlot) {
  struct Row {
    const char* name;
    JobBody body;
    notices::NoticeLevel level;
    std::string text;
  };
  // A value gives an Info notice with the label, a colon and the text. An error gives an Error
  // notice with "failed" after the label.
  const Row rows[] = {
      {"success", [](JobContext&) -> JobResult { return "1 frame written."; },
       notices::NoticeLevel::Info, "Export Image (PNG): 1 frame written."},
      {"failure", [](JobContext&) -> JobResult { return std::unexpected("Not found: out"); },
       notices::NoticeLevel::Error, "Export Image (PNG) failed: Not found: out"},
      // A worker whose body ends without sending (here by an exception) still frees the slot.
      {"no result", [](JobContext&) -> JobResult { throw std::runtime_error("lost"); },
       notices::NoticeLevel::Error,
       "Export Image (PNG) failed: it stopped without reporting a result. Please report this."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // No text for a lost result is passed here, so the last row expects the general wording. The
    // export jobs pass their own as a third argument.
    JobHandle job = spawn_job("Export Image (PNG)", row.body);
    const auto notice = wait_for(job);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->level, row.level);
    EXPECT_EQ(notice->text, row.text);
  }
}

TEST(Job, ProgressAndCancel) {
  // The first latch tells the test that the counts are set; the second holds the worker until the
  // cancel request has been made. Together they fix the order without sleeping.
  Latch started, go_on;
  JobHandle job = spawn_job("Export Animated GIF", [&](JobContext& c) -> JobResult {
    c.progress(3, 12);
    started.release();
    go_on.wait();
    // The request to cancel reaches the body only through this return value; the body itself
    // chooses to stop and words the error.
    if (!c.progress(4, 12)) return std::unexpected("Cancelled.");
    return "done";
  });
  started.wait();
  // 3 of 12 was reported before the latch opened, so the fraction is exactly 0.25.
  EXPECT_DOUBLE_EQ(job.fraction(), 0.25);
  EXPECT_FALSE(poll_job(job).has_value());
  // Must come before the release. Otherwise the worker could make its second report uncancelled
  // and return "done".
  job.cancel();
  go_on.release();
  const auto notice = wait_for(job);
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->text, "Export Animated GIF failed: Cancelled.");
}

TEST(Job, ProgressFraction) {
  struct Row {
    std::uint32_t done, total;
    double fraction;
  };
  // A total of 0 gives 0.0 instead of a division by zero, and 9 of 4 is held at 1.0, so the
  // fraction stays between 0 and 1.
  const Row rows[] = {{0, 0, 0.0}, {5, 0, 0.0}, {1, 4, 0.25}, {9, 4, 1.0}, {4, 4, 1.0}};
  // Never cancelled, so job_progress has to return true for each row.
  WorkerControl control;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.done) + "/" + std::to_string(row.total));
    // A handle put together by hand, with no thread behind it. Only its counters matter here:
    // job_progress writes them and fraction reads them.
    JobHandle job{make_channel<JobResult>().second,  "x", {}, std::make_shared<JobCounters>(),
                  std::make_shared<WorkerControl>(), {}};
    EXPECT_TRUE(job_progress(*job.counters, control, row.done, row.total));
    EXPECT_DOUBLE_EQ(job.fraction(), row.fraction);
  }
}

TEST(Shutdown, WaitsForWorkersThatStopWhenAsked) {
  spawn_worker("kinu-job", "spawn job thread", [](WorkerControl& c) {
    while (!c.cancelled()) std::this_thread::sleep_for(1ms);
  });
  // The worker loops until it is cancelled, so it can end only because finish_workers asks it to.
  // The return value is the number of workers still running when the time is up.
  EXPECT_EQ(finish_workers(10s), 0u);
  // Nothing is left registered: a second shutdown finds no worker to wait for.
  EXPECT_EQ(finish_workers(0ms), 0u);
}

TEST(Shutdown, RemovesTheTemporaryFilesOfAWorkerThatCannotFinish) {
  const auto dir = fresh_dir("temp");
  Latch wrote, release;
  spawn_worker("kinu-autosave", "spawn autosave thread", [&](WorkerControl& c) {
    // Registers the folder and name prefix before the file is made, so that shutdown knows what to
    // remove if this worker has to be left behind.
    c.own_temp_files(dir, ".a.kinu.tmp-");
    std::ofstream(dir / ".a.kinu.tmp-1-2") << "partial";
    wrote.release();
    release.wait();  // ignores the request to stop
  });
  // Without this wait the shutdown could run before the partial file exists, and its absence
  // afterwards would prove nothing.
  wrote.wait();
  // A finished file in the same folder. Its name does not start with the registered prefix, so the
  // cleanup has to leave it.
  std::ofstream(dir / "a.kinu") << "kept";
  EXPECT_EQ(finish_workers(50ms), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / ".a.kinu.tmp-1-2"));
  EXPECT_TRUE(std::filesystem::exists(dir / "a.kinu"));
  release.release();
  // The worker uses the latches and the folder name of this test by reference, so it must have
  // ended before they go out of scope.
  EXPECT_EQ(finish_workers(10s), 0u);
  std::filesystem::remove_all(dir);
}

TEST(Autosave, TheIntervalIsTenSecondsAtLeastAndEveryStoredValueCounts) {
  struct Row {
    const char* name;
    std::chrono::steady_clock::duration since_last;
    std::uint64_t autosave_secs;
    bool passed;
  };
  // Too many seconds for a 64-bit count of nanoseconds, which ends near 9.2 thousand million
  // seconds. The 10'000'000'000 in the rows is also above that, so a plain conversion to such a
  // clock's duration would overflow and could let the interval seem passed.
  constexpr std::uint64_t largest = UINT64_MAX;
  // The interval is the larger of 10 seconds and the stored value, and reaching it exactly counts:
  // a stored 0 fails at 9999 ms and passes at 10 s, while 11 still fails at 10.999 s. A negative
  // time since the last save counts as not passed.
  const Row rows[] = {
      {"0 acts as 10: short of it", 9999ms, 0, false},
      {"0 acts as 10: reached", 10s, 0, true},
      {"5 acts as 10", 10s, 5, true},
      {"11 is 11", 10s + 999ms, 11, false},
      {"11 reached", 11s, 11, true},
      {"ten thousand million seconds, after three", 3s, 10'000'000'000, false},
      {"the largest stored value, after three seconds", 3s, largest, false},
      {"the largest stored value, after the longest time the clock holds",
       std::chrono::steady_clock::duration::max(), largest, false},
      {"ten thousand million seconds, after the longest time the clock holds",
       std::chrono::steady_clock::duration::max(), 10'000'000'000, false},
      {"a time that cannot be measured", -1s, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(autosave_interval_passed(row.since_last, row.autosave_secs), row.passed);
  }
}

TEST(Autosave, WritesTheRecoveryCopyOnItsThread) {
  // fresh_dir makes only the parent, so the worker has to create the "recovery" folder itself.
  const auto dir = fresh_dir("autosave") / "recovery";
  auto handle =
      spawn_autosave(dir, "1234-5-6", core::Document::create("Scene", 64, 48, 24, 1), std::nullopt);
  const auto result = wait_for(handle.result);
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->has_value()) << result->error();
  // The first star opens the optional of the wait, the second the result of the worker, which is
  // the path of the copy.
  EXPECT_EQ(**result, dir / "1234-5-6.kinu");
  EXPECT_TRUE(std::filesystem::exists(dir / "1234-5-6.json"));
  // Nothing of the worker's own is left behind.
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // Temporary names start with a dot, so such a name here would be an unfinished file.
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
  }
  std::filesystem::remove_all(dir.parent_path());
}

TEST(Autosave, ACopyDiscardedWhileBeingWrittenIsDeletedByItsWorker) {
  const auto dir = fresh_dir("autosave-discard") / "recovery";
  auto handle =
      spawn_autosave(dir, "77-1", core::Document::create("Scene", 64, 48, 24, 1), std::nullopt);
  // Set before the worker ends (it is still creating the folder or writing): the finished copy
  // is deleted by the worker itself, even when nobody polls the result any more.
  handle.discard->store(true);
  const auto result = wait_for(handle.result);
  ASSERT_TRUE(result.has_value());
  // A discarded copy is still reported as a success; only the files tell the difference.
  ASSERT_TRUE(result->has_value()) << result->error();
  EXPECT_FALSE(std::filesystem::exists(dir / "77-1.kinu"));
  EXPECT_FALSE(std::filesystem::exists(dir / "77-1.json"));
  std::filesystem::remove_all(dir.parent_path());
}

TEST(Autosave, AFolderThatCannotBeMadeIsAFailure) {
  const auto dir = fresh_dir("blocked");
  // A regular file stands where a parent folder is needed, so creating the folder fails whatever
  // rights the test runs with.
  std::ofstream(dir / "file") << "x";
  const auto result =
      write_autosave(dir / "file" / "recovery", "s", core::Document::create("S", 8, 8, 24, 1), {});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(autosave_failure_text(result.error()),
            "Autosave failed: your recent work is not protected yet. " + result.error());
  // The comparison above would also hold for an empty reason, so the reason is checked by itself.
  EXPECT_FALSE(result.error().empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kinu::app::jobs
