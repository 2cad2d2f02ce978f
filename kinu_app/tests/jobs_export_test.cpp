// The export job runner: its message for every outcome, the thread it runs on, and the slot
// that is freed whatever way the worker ends.
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <thread>

#include "jobs/export_job.hpp"

namespace kinu::app::jobs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Upper bound for the wait in poll_until_done. A worker that never reports gives an empty optional
// after 20 seconds, so the test fails at its ASSERT_TRUE.
constexpr auto poll_limit = 20s;

// Owns a new folder for the length of a test. The destructor also runs when an ASSERT leaves the
// test early. A copy would remove the same folder, so keep it as one local object.
struct TempFolder {
  fs::path path;
  TempFolder() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer that ends in
    // them.
    std::string name = (fs::temp_directory_path() / "kinu-job-XXXXXX").string();
    path = ::mkdtemp(name.data());
  }
  ~TempFolder() {
    // With the error_code overload a failed removal is ignored. A filesystem_error thrown out of a
    // destructor would end the process.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Smallest useful job: a 4 by 4 document and the frame range 0 to 1. The end is exclusive, as the
// real export below reports one frame for it.
io::ExportJob png_job(const fs::path& path) {
  io::ExportJob job;
  job.document = core::Document::create("Job", 4, 4, 24, 1);
  job.path = path;
  job.format = io::ExportFormat::Png;
  job.start = 0;
  job.end = 1;
  return job;
}

// Polls as the per-frame update does until the job's notice arrives.
std::optional<JobNotice> poll_until_done(JobHandle& job) {
  const auto until = std::chrono::steady_clock::now() + poll_limit;
  while (std::chrono::steady_clock::now() < until) {
    if (auto notice = poll_job(job)) return notice;
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

TEST(ExportJobRunner, MessageOfEveryOutcome) {
  const struct {
    const char* name;
    Exporter exporter;
    JobResult message;
  } rows[] = {
      {"report",
       [](const io::ExportJob&, io::ExportProgress&) -> io::ExportResult {
         // How the fields reach the text: one path gives "1 file(s)", the 1 gives "1 frame(s)", 4
         // and 4 give the size, true adds the words about decoding, and the note follows the dash.
         return io::ExportReport{{"a.png"}, {"note"}, 1, 4, 4, true};
       },
       "1 file(s), 1 frame(s), 4\u00d74, verified by decoding \u2014 note"},
      {"error",
       [](const io::ExportJob&, io::ExportProgress&) -> io::ExportResult {
         return std::unexpected(io::IoError::format("The export range is empty."));
       },
       std::unexpected("The export range is empty.")},
      {"cancelled",
       [](const io::ExportJob&, io::ExportProgress&) -> io::ExportResult {
         return std::unexpected(io::IoError::cancelled());
       },
       std::unexpected("Cancelled.")},
      {"exception",
       [](const io::ExportJob&, io::ExportProgress&) -> io::ExportResult {
         // The text of the exception is library wording that means nothing to a user, so the
         // expected message is the fixed crash text. The next row throws an int, which a handler
         // for std::exception alone would let through.
         throw std::runtime_error("vector::_M_range_check");
       },
       std::unexpected(std::string(io::export_crash_text))},
      {"anything thrown",
       [](const io::ExportJob&, io::ExportProgress&) -> io::ExportResult { throw 7; },
       std::unexpected(std::string(io::export_crash_text))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // New for each row, so that no count or cancel request carries over to the next exporter.
    io::ExportProgress progress;
    EXPECT_EQ(run_export_job(png_job("unused.png"), progress, row.exporter), row.message);
  }
}

TEST(ExportJobRunner, APngJobOnItsThreadEndsWithItsNotice) {
  const TempFolder dir;
  std::string thread_name;
  // Wraps the real exporter to record which thread it runs on. The lambda writes to a local of the
  // test, so that local must outlive the worker's call.
  auto named = [&thread_name](const io::ExportJob& job, io::ExportProgress& progress) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    thread_name = name;
    return io::run_export(job, progress);
  };
  JobHandle job = spawn_export_job("Export Image (PNG)", png_job(dir.path / "shot.png"), named);
  const auto notice = poll_until_done(job);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->level, notices::NoticeLevel::Info);
  EXPECT_EQ(notice->text,
            "Export Image (PNG): 1 file(s), 1 frame(s), 4\u00d74, verified by decoding");
  // Read only after the notice has come. The worker wrote the name before it returned its result,
  // so the two threads do not touch the string at the same time.
  EXPECT_EQ(thread_name, "kinu-job");
  EXPECT_TRUE(fs::exists(dir.path / "shot.png"));
}

TEST(ExportJobRunner, TheSlotStaysWhileTheJobRunsAndCancelEndsIt) {
  std::atomic<bool> started{false};
  auto until_cancelled = [&started](const io::ExportJob&,
                                    io::ExportProgress& progress) -> io::ExportResult {
    started = true;
    // The loop has no other exit than a refused report, so the job can only end if the cancel
    // request reaches the exporter's progress object.
    for (std::uint32_t i = 0;; ++i) {
      if (!progress.report(i % 10, 10)) return std::unexpected(io::IoError::cancelled());
      std::this_thread::sleep_for(1ms);
    }
  };
  JobHandle job = spawn_export_job("Export GIF", png_job("unused.gif"), until_cancelled);
  while (!started) std::this_thread::yield();
  // At least 20 ms of polling against a running worker: an empty poll must leave the handle usable
  // for the next one.
  for (int frame = 0; frame < 20; ++frame) {
    EXPECT_FALSE(poll_job(job));
    std::this_thread::sleep_for(1ms);
  }
  // The exporter's first count changes all the time, but its total is 10 in each report, so the
  // total is the value that can be compared exactly.
  EXPECT_EQ(job.counters->total.load(), 10u) << "the exporter's counts reach the job's";
  job.cancel();
  const auto notice = poll_until_done(job);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->level, notices::NoticeLevel::Error);
  EXPECT_EQ(notice->text, "Export GIF failed: Cancelled.");
}

TEST(ExportJobRunner, AWorkerThatEndsWithoutSendingIsAFailure) {
  // Wording the outcome can itself fail (no memory left); nothing is sent then.
  JobHandle job = spawn_job(
      "Export PNG Sequence", [](JobContext&) -> JobResult { throw std::bad_alloc(); },
      io::export_crash_text);
  const auto notice = poll_until_done(job);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->level, notices::NoticeLevel::Error);
  EXPECT_EQ(
      notice->text,
      "Export PNG Sequence failed: The export crashed internally; no output was kept. Please report this.");
}

TEST(ExportJobRunner, TheDocumentCopyIsReleasedBeforeTheMessage) {
  io::ExportJob job = png_job("unused.png");
  auto asset = std::make_shared<core::Asset>();
  asset->id = core::AssetId{9};
  // Watches the asset without keeping it alive. After the move below, the job's document holds the
  // only owning pointer.
  const std::weak_ptr<core::Asset> watched = asset;
  // std::move is only a cast here, so asset->id is still readable as the key; the pointer is
  // emptied by the assignment itself.
  job.document.assets[asset->id] = std::move(asset);
  auto quick = [](const io::ExportJob&, io::ExportProgress&) -> io::ExportResult {
    return std::unexpected(io::IoError::format("Stopped."));
  };
  // The job is moved in, so the test keeps no copy of the document that could hold the asset
  // alive.
  JobHandle handle = spawn_export_job("Export", std::move(job), quick);
  const auto notice = poll_until_done(handle);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->text, "Export failed: Stopped.");
  // Checked straight after the notice. If the worker sent its result first and dropped the job
  // later, the asset could still be alive at this point.
  EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace kinu::app::jobs
