// The diagnostics recorder's lines and part files, the recording folder's listing and pruning,
// the value builders, path redaction, and the per-frame events of a first frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "diag/environment.hpp"
#include "diag/events/frame.hpp"
#include "diag/folder.hpp"
#include "diag/recorder.hpp"
#include "json.hpp"
#include "prefs/value_tree.hpp"

namespace kinu::app::diag {
namespace {
namespace fs = std::filesystem;
namespace json = core::json;

// Gives a test an empty folder and cleans up even when an ASSERT returns early. The destructor
// ends any recording before the folder with its open file is deleted.
struct TempFolder {
  fs::path path;
  explicit TempFolder(const std::string& tag)
      : path(fs::temp_directory_path() / ("kinu-diag-" + tag + "-" + std::to_string(::getpid()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() {
    diag_finish();
    fs::remove_all(path);
  }
};

// A file that cannot be opened gives no lines, so the callers' size checks also cover a missing
// file.
std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Keys come in the order in which the parsed object holds them, and the tests compare that order
// too.
std::vector<std::string> keys_of(const std::string& line) {
  auto v = json::parse(line);
  EXPECT_TRUE(v.has_value()) << line;
  std::vector<std::string> keys;
  if (v) {
    for (const auto& m : v->as_object()) keys.push_back(m.key);
  }
  return keys;
}

// Sets the size by writing one byte at the last position, so even 100 MiB costs little where the
// file system keeps holes. For 10 bytes the byte goes to offset 9. The size must be at least 1,
// since 0 would seek before the start.
void make_file(const fs::path& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out.seekp(static_cast<std::streamoff>(bytes) - 1);
  out.put('\0');
}

TEST(DiagRecorder, SessionLineIsOnDiskAtOnceAndEventsFollowInOrder) {
  TempFolder dir("lines");
  json::Value env{json::Value::Object{}};
  env.insert("app", "Velmora Zizuvora");
  // The "diagnostics" folder does not exist yet, so the recorder has to create it.
  auto path = diag_start(dir.path / "diagnostics", std::move(env));
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->filename().string(),
            recording_part_path({}, *diag_current_session(), 0).filename().string());
  // Read without a flush, which shows that the session line does not wait in a buffer.
  auto first = lines_of(*path);
  ASSERT_EQ(first.size(), 1u);
  // "app" comes from the caller's object, and the other fields are added by the recorder.
  EXPECT_EQ(keys_of(first[0]),
            (std::vector<std::string>{"app", "ev", "format", "seq", "started_utc", "t"}));
  EXPECT_NE(first[0].find("\"ev\":\"session\""), std::string::npos);
  EXPECT_NE(first[0].find("\"seq\":0,"), std::string::npos);

  json::Value one{json::Value::Object{}};
  one.insert("a", 1);
  diag_record("tick", std::move(one));
  json::Value seq{json::Value::Object{}};
  // A field of the payload wins over the recorder's own field of the same name.
  seq.insert("seq", 99);
  diag_record("tick", std::move(seq));
  // A payload that is not an object is dropped, but the event is still written with the recorder's
  // own fields.
  diag_record("tick", json::Value(json::Value::Array{json::Value(1)}));
  // Only "doc", "panic", "notice" and "session" reach the file at once.
  EXPECT_EQ(lines_of(*path).size(), 1u);
  diag_flush();
  auto all = lines_of(*path);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(keys_of(all[1]), (std::vector<std::string>{"a", "ev", "seq", "t"}));
  EXPECT_NE(all[2].find("\"seq\":99"), std::string::npos);
  EXPECT_EQ(keys_of(all[3]), (std::vector<std::string>{"ev", "seq", "t"}));
  // The session line takes 0 and the first tick 1. The second uses up 2 although it shows 99, so
  // the third gets 3.
  EXPECT_NE(all[3].find("\"seq\":3"), std::string::npos)
      << "the counter advanced past the replaced value";
  diag_finish();
  EXPECT_FALSE(diag_is_recording());
  // After the end of a recording, an event is ignored without an error, and the file keeps its
  // four lines.
  diag_record("tick", json::Value{json::Value::Object{}});
  EXPECT_EQ(lines_of(*path).size(), 4u);
}

TEST(DiagRecorder, FullFilesContinueInPartFilesWithoutGapsAndStopAtTheSizeLimit) {
  TempFolder dir("parts");
  auto path = diag_start(dir.path, json::Value{json::Value::Object{}});
  ASSERT_TRUE(path.has_value());
  const std::string session = *diag_current_session();
  const std::string filler(100'000, 'x');
  std::size_t events = 0;
  // The recorder has to stop by itself. The bound of 1000 events, about 100 MB, only keeps the
  // loop from running on if it does not.
  while (diag_is_recording() && events < 1000) {
    json::Value p{json::Value::Object{}};
    p.insert("fill", filler);
    diag_record("fill", std::move(p));
    ++events;
  }
  EXPECT_FALSE(diag_is_recording());
  EXPECT_EQ(diag_take_stop_message(), std::string(size_stop_message));
  // Taking the message also clears it, so it can be shown only once.
  EXPECT_EQ(diag_take_stop_message(), std::nullopt);
  std::uint64_t expected_seq = 0;
  // Part 0 is the first file and the continuations count from 1, so there are max_continuations +
  // 1 files in all.
  for (std::uint32_t part = 0; part <= max_continuations; ++part) {
    SCOPED_TRACE(part);
    const auto file = recording_part_path(dir.path, session, part);
    ASSERT_TRUE(fs::exists(file));
    for (const auto& line : lines_of(file)) {
      auto v = json::parse(line);
      ASSERT_TRUE(v.has_value());
      // One counter runs through all the parts, so an event lost or repeated where one file gives
      // way to the next would show here.
      EXPECT_EQ(v->find("seq")->as_unsigned(), expected_seq++);
    }
  }
  const auto last = lines_of(recording_part_path(dir.path, session, max_continuations));
  // The recording says itself why it ended, in the last line of its last part.
  EXPECT_EQ(json::parse(last.back())->find("why")->as_string(), "size limit");
  EXPECT_FALSE(fs::exists(recording_part_path(dir.path, session, max_continuations + 1)));
}

TEST(DiagRecorder, StartFailsOnAFolderThatCannotBeCreatedAndEndsTheRunningOne) {
  TempFolder dir("fail");
  ASSERT_TRUE(diag_start(dir.path, json::Value{json::Value::Object{}}).has_value());
  // A plain file stands where a parent folder would be needed, so creating the folder fails
  // whatever rights the user has.
  make_file(dir.path / "blocker", 1);
  auto failed =
      diag_start(dir.path / "blocker" / "diagnostics", json::Value{json::Value::Object{}});
  EXPECT_FALSE(failed.has_value());
  // The earlier recording was ended although the new one could not start; it does not carry on.
  EXPECT_FALSE(diag_is_recording());
}

// A panic raised while the recorder's lock is taken must neither wait forever (another thread
// holds it) nor deadlock (the failing thread holds it itself): the event is skipped and the
// report still goes out. Once the lock is free the panic line is written at once.
TEST(DiagRecorder, PanicsSkipTheEventWhileTheLockIsHeld) {
  TempFolder dir("panic-lock");
  auto path = diag_start(dir.path, json::Value{json::Value::Object{}});
  ASSERT_TRUE(path.has_value());
  {
    // The lock is held only to the end of this block, so the next one can take it from another
    // thread.
    HeldRecorderLock held;
    EXPECT_FALSE(diag_record_panic("panic", json::Value{json::Value::Object{}}))
        << "held by this thread";
    EXPECT_FALSE(diag_record_signal_panic("held by this thread"));
  }
  {
    // One promise tells the test that the lock is taken, and the other keeps the thread holding
    // it. Without the first, the calls below could run before the thread has the lock and would
    // then succeed.
    std::promise<void> taken;
    std::promise<void> release;
    std::thread holder([&] {
      HeldRecorderLock held;
      taken.set_value();
      release.get_future().wait();
    });
    taken.get_future().wait();
    EXPECT_FALSE(diag_record_panic("panic", json::Value{json::Value::Object{}}))
        << "held by another thread";
    EXPECT_FALSE(diag_record_signal_panic("held by another thread"));
    // The release has to come before the join, or both threads would wait for each other.
    release.set_value();
    holder.join();
  }
  // The four refused events were dropped, not kept for later.
  EXPECT_EQ(lines_of(*path).size(), 1u) << "only the session line";
  EXPECT_TRUE(diag_record_panic("panic", json::Value{json::Value::Object{}}));
  EXPECT_TRUE(diag_record_signal_panic("free again"));
  // Read without a flush: both panic lines must already be in the file.
  const auto lines = lines_of(*path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find("\"ev\":\"panic\""), std::string::npos);
  EXPECT_NE(lines[2].find("free again"), std::string::npos);
}

TEST(DiagValues, TimeStampsPointsModifiersAndColours) {
  // The separator goes only between hours, minutes and seconds; the dashes of the date stay in
  // both forms.
  EXPECT_EQ(format_utc_date_time(1'700'000'000, '-'), "2023-11-14T22-13-20Z");
  EXPECT_EQ(format_utc_date_time(1'700'000'000, ':'), "2023-11-14T22:13:20Z");
  EXPECT_EQ(format_utc_date_time(0, ':'), "1970-01-01T00:00:00Z");
  // Coordinates are rounded to three decimals. The second value lies midway between 0.002 and
  // 0.003 and goes up.
  EXPECT_EQ(json::write(diag_point_json(1.23456, 0.0025)), "[1.235,0.003]");
  // JSON has no infinity, so null takes its place, and the finite neighbour is still written.
  EXPECT_EQ(json::write(diag_point_json(std::numeric_limits<double>::infinity(), 1)), "[null,1.0]");
  ui::Modifiers m;
  EXPECT_EQ(modifiers_text(m), "");
  m.command = true;
  EXPECT_EQ(modifiers_text(m), "Ctrl");
  // The names follow a fixed order, whichever flag was set first.
  m.alt = m.shift = true;
  EXPECT_EQ(modifiers_text(m), "Ctrl+Alt+Shift");
  // An alpha of 255 is left out. Any other alpha adds two hex digits, so 128 gives 80.
  EXPECT_EQ(prefs::field_value(core::Rgba8{255, 128, 0, 255}).as_string(), "#ff8000");
  EXPECT_EQ(prefs::field_value(core::Rgba8{255, 128, 0, 128}).as_string(), "#ff800080");
}

TEST(DiagValues, RedactPathsHidesTheFoldersOfTheFirstAbsolutePath) {
  // The folders give way to "..." while the last separator, the file name and the text around the
  // path stay. A slash that follows a letter or a colon does not begin a path, and a drive letter
  // must not have another letter before it, so "ax:/y" is left alone. A lone "/" has no folders to
  // hide.
  const struct {
    const char* name;
    std::string_view in;
    std::string_view out;
  } rows[] = {
      {"drive", "Saved D:\\work\\shots\\scene.kinu", "Saved ...\\scene.kinu"},
      {"unc", "Open \\\\server\\share\\a.kinu failed", "Open ...\\a.kinu failed"},
      {"posix", "Saved /home/u/films/scene.kinu", "Saved .../scene.kinu"},
      {"posix at start", "/home/u/a.kinu: not found", ".../a.kinu: not found"},
      {"quoted posix", "Could not open '/tmp/x/y.kinu'", "Could not open '.../y.kinu'"},
      {"relative", "Saved work/scene.kinu", "Saved work/scene.kinu"},
      {"letter before drive", "ax:/y", "ax:/y"},
      {"no slash after colon", "ab:cd/ef", "ab:cd/ef"},
      {"short", "/", "/"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(redact_paths(row.in), row.out);
  }
}

TEST(DiagFolder, ListsOnlyRecordingsAndNamesTheirSessions) {
  TempFolder dir("list");
  // A recording needs both the "session-" prefix and the ".jsonl" ending. Nothing has to stand
  // between them, so "session-.jsonl" counts.
  for (const char* name : {"session-1.jsonl", "session-1-part2.jsonl", "notes.txt",
                           "session-2.json", "notes.jsonl", "session-.jsonl"}) {
    make_file(dir.path / name, 1);
  }
  const auto files = list_recordings(dir.path);
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.filename().string());
  // The list is sorted by the bytes of the name. Since '-' comes before '.', a continuation stands
  // ahead of the first file of its session, and callers cannot take the first entry for the first
  // part.
  EXPECT_EQ(names, (std::vector<std::string>{"session-.jsonl", "session-1-part2.jsonl",
                                             "session-1.jsonl"}));
  // A part suffix is cut off only when a number that fits follows "-part", and a plus sign is
  // accepted. 99999999999 is beyond 32 bits, so it stays in the session name, as do "-partial" and
  // a bare "-part".
  const struct {
    const char* file;
    const char* session;
  } rows[] = {{"session-X.jsonl", "session-X"},
              {"session-X-part2.jsonl", "session-X"},
              {"session-X-part+7.jsonl", "session-X"},
              {"session-X-partial.jsonl", "session-X-partial"},
              {"session-X-part.jsonl", "session-X-part"},
              {"session-X-part99999999999.jsonl", "session-X-part99999999999"},
              {"session-.jsonl", "session-"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    EXPECT_EQ(recording_session_of(row.file), row.session);
  }
  // A missing folder counts as an empty one, so a studio that has never recorded needs no special
  // case.
  EXPECT_TRUE(list_recordings(dir.path / "missing").empty());
}

TEST(DiagFolder, DeletableRecordingsLeaveOutTheRunningSession) {
  const std::vector<fs::path> paths{"d/session-A.jsonl", "d/session-A-part2.jsonl",
                                    "d/session-AB.jsonl", "d/session-B.jsonl"};
  EXPECT_EQ(recording_entries_collect(paths, ""), paths);
  // Sessions are compared by their whole name. "session-AB" begins with the running session's name
  // but is a different session, so it stays deletable, while the running session's continuation is
  // left out.
  EXPECT_EQ(recording_entries_collect(paths, "session-A"),
            (std::vector<fs::path>{"d/session-AB.jsonl", "d/session-B.jsonl"}));
  // A path that ends in a slash has no file name and is dropped.
  EXPECT_EQ(bug_report_entries_collect({"d/session-A.jsonl", "d/"}),
            (std::vector<std::string>{"session-A.jsonl"}));
}

TEST(DiagFolder, PruningDeletesWholeOldSessionsWhileTheBudgetIsReached) {
  constexpr std::uint64_t mib = 1024 * 1024;
  // Pruning starts as soon as the total reaches the budget: budget - 10 plus 10 deletes the older
  // session, while budget - 11 plus 10 is one byte short and deletes nothing. In the first row the
  // total is 71 MiB, and removing both files of session A leaves 21. The kept session stays even
  // when it is too large by itself.
  const struct {
    const char* name;
    std::vector<std::pair<const char*, std::uint64_t>> files;
    const char* keep;
    std::vector<const char*> left;
  } rows[] = {
      {"oldest whole session goes",
       {{"session-A.jsonl", 40 * mib},
        {"session-A-part2.jsonl", 10 * mib},
        {"session-B.jsonl", 20 * mib},
        {"session-C.jsonl", 1 * mib}},
       "session-C",
       {"session-B.jsonl", "session-C.jsonl"}},
      {"exactly the budget",
       {{"session-A.jsonl", folder_budget_bytes - 10}, {"session-B.jsonl", 10}},
       "",
       {"session-B.jsonl"}},
      {"one byte below",
       {{"session-A.jsonl", folder_budget_bytes - 11}, {"session-B.jsonl", 10}},
       "",
       {"session-A.jsonl", "session-B.jsonl"}},
      {"only the kept one is large",
       {{"session-A.jsonl", 70 * mib}},
       "session-A",
       {"session-A.jsonl"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder dir("prune");
    for (const auto& [name, size] : row.files) make_file(dir.path / name, size);
    // A file that is not a recording neither counts towards the budget nor gets deleted. If its
    // 100 MiB counted, the row just below the budget would lose a session.
    make_file(dir.path / "notes.jsonl", 100 * mib);
    prune_recordings(dir.path, row.keep);
    std::vector<std::string> left;
    for (const auto& f : list_recordings(dir.path)) left.push_back(f.filename().string());
    EXPECT_EQ(left, std::vector<std::string>(row.left.begin(), row.left.end()));
    EXPECT_TRUE(fs::exists(dir.path / "notes.jsonl"));
  }
}

TEST(DiagFrame, FirstFrameWritesTheWholePictureAndAQuietFrameNothing) {
  TempFolder dir("frame");
  auto path = diag_start(dir.path, json::Value{json::Value::Object{}});
  ASSERT_TRUE(path.has_value());
  std::vector<doc::DocSession> docs;
  docs.emplace_back(core::Document::create("Untitled 1", 640, 480, 24, 1), std::nullopt);
  docs.emplace_back(core::Document::create("Film", 320, 200, 30000, 1001),
                    fs::path("/home/someone/Film.kinu"));
  docs[1].view.pan = {0.1f, -2.5f};
  ui::RawInput input;
  events::FrameFacts facts;
  facts.docs = &docs;
  facts.active = 1;
  facts.tool = "Brush";
  facts.workspace = "Modern";
  facts.drag = "none";
  facts.input = &input;
  facts.now = std::chrono::steady_clock::now();
  // The state remembers between calls what was written last, so it has to be the same object for
  // both frames.
  events::DiagFrameState state;
  events::diag_frame(facts, state);
  // Only the clock moves between the two calls, so the second frame has no change to write.
  facts.now += std::chrono::milliseconds(10);
  events::diag_frame(facts, state);
  diag_flush();
  std::vector<std::string> events;
  std::vector<json::Value> values;
  for (const auto& line : lines_of(*path)) {
    auto v = json::parse(line);
    ASSERT_TRUE(v.has_value());
    events.push_back(v->find("ev")->as_string());
    // Events and values grow together, so the indexes used below are the positions in the expected
    // list: 1 and 2 are the documents, 4 the tool, 7 the place and 8 the view.
    values.push_back(*v);
  }
  EXPECT_EQ(events,
            (std::vector<std::string>{"session", "doc", "doc", "active_doc", "tool", "workspace",
                                      "selection", "place", "view", "drag", "modifiers"}));
  // A document that was never saved has no file, which is written as null. The saved one shows its
  // file name without the folder.
  EXPECT_EQ(values[1].find("file")->kind(), json::Kind::null);
  EXPECT_TRUE(values[1].find("pristine_new")->as_bool());
  EXPECT_EQ(values[2].find("file")->as_string(), "Film.kinu");
  EXPECT_FALSE(values[2].find("pristine_new")->as_bool());
  EXPECT_EQ(json::write(*values[2].find("fps")), "[30000,1001]");
  // There was no tool before the first frame, so the change starts from null.
  EXPECT_EQ(values[4].find("from")->kind(), json::Kind::null);
  EXPECT_EQ(values[7].find("frame")->as_unsigned(), 1u);
  EXPECT_EQ(json::write(*values[8].find("pan")), "[0.10000000149011612,-2.5]")
      << "the 32-bit pan widened as it is";
  EXPECT_EQ(values[10].find("mods")->as_string(), "");
  EXPECT_EQ(lines_of(*path).back().find("/home/"), std::string::npos);
}

// The events after the first frame's picture, as "ev:phase" or "ev:key" texts.
std::vector<std::string> input_lines(const fs::path& file, std::size_t skip) {
  // The caller passes the number of lines written before the input began, so the session line and
  // the first frame's events are passed over.
  std::vector<std::string> out;
  const auto lines = lines_of(file);
  for (std::size_t i = skip; i < lines.size(); ++i) {
    auto v = json::parse(lines[i]);
    const std::string e = v->find("ev")->as_string();
    if (e == "pointer")
      out.push_back(e + ":" + v->find("phase")->as_string());
    else if (e == "key")
      out.push_back(e + ":" + v->find("key")->as_string());
    else
      out.push_back(e);
  }
  return out;
}

TEST(DiagFrame, PointerAndKeyInputFollowTheCanvasAndTheTextFocus) {
  using namespace std::chrono_literals;
  // The canvas below spans 0 to 100 both ways, so the first point lies on it and the second well
  // outside.
  const ui::Vec2 on{50, 50}, off{500, 500};
  // In the first row the hover at 0 ms is written, the one at 100 ms comes too soon, the one at
  // 150 ms is off the canvas, and the one at 250 ms is past the 200 ms gap, which makes two. A
  // press that began on the canvas is followed wherever it goes, without that gap, until its
  // release.
  const struct {
    const char* name;
    std::vector<std::pair<std::chrono::milliseconds, ui::Event>>
        events;  // at a time after the start
    bool text_focus;
    std::vector<std::string> expected;
  } rows[] = {
      {"hovers at most every 200 ms and only over the canvas",
       {{0ms, ui::PointerMovedEvent{on}},
        {100ms, ui::PointerMovedEvent{on}},
        {150ms, ui::PointerMovedEvent{off}},
        {250ms, ui::PointerMovedEvent{on}}},
       false,
       {"pointer:hover", "pointer:hover"}},
      {"a press on the canvas writes every move and the release off it",
       {{0ms, ui::PointerButtonEvent{on, ui::PointerButton::Primary, true, {}}},
        {10ms, ui::PointerMovedEvent{off}},
        {20ms, ui::PointerMovedEvent{off}},
        {30ms, ui::PointerButtonEvent{off, ui::PointerButton::Primary, false, {}}}},
       false,
       {"pointer:down", "pointer:move", "pointer:move", "pointer:up"}},
      {"a press off the canvas is never written",
       {{0ms, ui::PointerButtonEvent{off, ui::PointerButton::Primary, true, {}}},
        {10ms, ui::PointerButtonEvent{off, ui::PointerButton::Primary, false, {}}}},
       false,
       {}},
      {"keys and the clipboard without a focused text field",
       {{0ms, ui::KeyEvent{ui::Key::Num1, std::nullopt, true, false, {}}}, {0ms, ui::CopyEvent{}}},
       false,
       {"key:1", "key:Copy"}},
      {"no keys while a text field has focus",
       {{0ms, ui::KeyEvent{ui::Key::A, std::nullopt, true, false, {}}}, {0ms, ui::PasteEvent{"x"}}},
       true,
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row gets its own folder, recording and frame state, so a press or hover time from one
    // row cannot affect the next.
    TempFolder dir("input");
    auto path = diag_start(dir.path, json::Value{json::Value::Object{}});
    ASSERT_TRUE(path.has_value());
    std::vector<doc::DocSession> docs;
    docs.emplace_back(core::Document::create("A", 640, 480, 24, 1), std::nullopt);
    ui::RawInput input;
    events::FrameFacts facts;
    facts.docs = &docs;
    facts.tool = "Brush";
    facts.workspace = "Modern";
    facts.drag = "none";
    facts.input = &input;
    facts.canvas_rect = ui::ScreenRect{{0, 0}, {100, 100}};
    // The frame times are computed from this one reading, so the 200 ms rule does not depend on
    // how fast the test runs.
    const auto start = std::chrono::steady_clock::now();
    facts.now = start;
    events::DiagFrameState state;
    // A first frame without input writes the full picture, and its line count is then taken so
    // that only lines caused by the row's events are compared.
    events::diag_frame(facts, state);
    diag_flush();
    const std::size_t picture = lines_of(*path).size();
    facts.text_focus = row.text_focus;
    for (const auto& [at, event] : row.events) {
      // The facts point at this input, so replacing its events is enough to give each frame
      // exactly one event.
      input.events = {event};
      facts.now = start + at;
      events::diag_frame(facts, state);
    }
    diag_flush();
    EXPECT_EQ(input_lines(*path, picture), row.expected);
  }
}

TEST(DiagFrame, ZoomKeyRoundsToThousandths) {
  // The zoom is multiplied by 1000 and rounded: 1000.4 gives 1000 and 1000.6 gives 1001, so
  // smaller changes give the same key.
  EXPECT_EQ(events::zoom_milli(1.0004), 1000);
  EXPECT_EQ(events::zoom_milli(1.0006), 1001);
  // Converting NaN or a number out of range to an integer is undefined in C++, so these need fixed
  // results: 0 for NaN and the largest value for 1e300.
  EXPECT_EQ(events::zoom_milli(std::nan("")), 0);
  EXPECT_EQ(events::zoom_milli(1e300), std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace kinu::app::diag
