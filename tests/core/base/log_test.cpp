#include "core/base/log.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "support/log_capture.h"

namespace {

uint32_t g_fake_tick = 0;
uint32_t FakeTick() { return g_fake_tick; }

struct FakeClock {
  FakeClock() { platform::SetTickSource(FakeTick); }
  ~FakeClock() { platform::SetTickSource(nullptr); }
};

}  // namespace

TEST(Log, LineFormat) {
  FakeClock clock;
  g_fake_tick = 4000000000u;  // the elapsed time survives the tick wrapping around
  Log log;
  struct Case { uint32_t ms; const char* stamp; };
  for (const Case& c : {Case{3000, "00:00:03"}, Case{61999, "00:01:01"}, Case{3661000, "01:01:01"},
                        Case{4503000, "01:15:03"}, Case{360000000, "100:00:00"}}) {
    g_fake_tick = 4000000000u + c.ms;
    log.ForgetRepeats();  // the same three lines at every time
    LogCapture capture;
    log.AddLine(LogSeverity::Warning, "careful");
    log.AddLine(LogSeverity::Error, "bad");
    log.AddLine(LogSeverity::Info, "plain");
    const auto& lines = log.Lines();
    const size_t n = lines.size();
    EXPECT_EQ(lines[n - 3].View(), std::string(c.stamp) + " WARNING: careful");
    EXPECT_EQ(lines[n - 2].View(), std::string(c.stamp) + " ERROR:   bad");
    EXPECT_EQ(lines[n - 1].View(), std::string(c.stamp) + "          plain");
    // Each line reaches the debugger output, followed by a separate newline.
    ASSERT_EQ(capture.Output().size(), 6u);
    EXPECT_EQ(capture.Output()[0], lines[n - 3].View());
    EXPECT_EQ(capture.Output()[1], "\n");
  }
}

// Damaged text quoted in a message (a script's compile error on a flipped byte, a class name
// read from a damaged slot) keeps the log text and every line one line: bytes outside printable
// ASCII, line breaks among them, are written escaped; tabs stay.
TEST(Log, BytesOutsidePrintableAsciiAreWrittenEscaped) {
  LogCapture capture;
  const LogMark start = Log::Instance().Now();
  LogError("near '%s'", "a\xe9" "b\x01\x7f\r");
  LogInfo("%s", "rows:\n\t1\n\t2");
  LogError("unknown class <%s>", "JQ\n00:00:01 ERROR:   the game is lost");
  ASSERT_EQ(capture.Messages().size(), 3u);
  EXPECT_EQ(capture.Messages()[0], "near 'a\\xe9b\\x01\\x7f\\x0d'");
  EXPECT_EQ(capture.Messages()[1], "rows:\\x0a\t1\\x0a\t2");
  EXPECT_EQ(capture.Messages()[2], "unknown class <JQ\\x0a00:00:01 ERROR:   the game is lost>");
  EXPECT_EQ(capture.Output()[0].find('\xe9'), std::string::npos) << "the debugger output is escaped too";
  for (const std::string& piece : capture.Output()) {
    if (piece != "\n") {
      EXPECT_EQ(piece.find('\n'), std::string::npos) << piece;
    }
  }
  // A caller that asks whether a line named a file finds it as the line writes it.
  EXPECT_TRUE(Log::Instance().HasLineSince(start, "a\xe9"));
}

// Text beyond ASCII in UTF-8 (a player's name, a file's) is written as it is, character by
// character; its C1 controls and bytes that form no character are escaped.
TEST(Log, Utf8TextIsWrittenAsItIs) {
  LogCapture capture;
  const LogMark start = Log::Instance().Now();
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"Zo\xC3\xAB M\xC3\xBCller", "Zo\xC3\xAB M\xC3\xBCller"},
      {"\xE2\x82\xAC \xF0\x9F\x98\x80 \xCE\xB1", "\xE2\x82\xAC \xF0\x9F\x98\x80 \xCE\xB1"},
      {"next\xC2\x85line", "next\\xc2\\x85line"},           // NEL, a C1 control
      {"a\xE2\x80\xA8" "b\xE2\x80\xAE" "c", "a\\xe2\\x80\\xa8b\\xe2\\x80\\xaec"},  // a line separator, a right-to-left override
      {"cut \xC3", "cut \\xc3"},                             // a character cut short
      {"\xC0\xAF\xED\xA0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},  // an overlong '/', a surrogate
  };
  for (const auto& c : cases) LogInfo("%s", c.text);
  ASSERT_EQ(capture.Messages().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(capture.Messages()[i], cases[i].written) << i;
  EXPECT_TRUE(Log::Instance().HasLineSince(start, "Zo\xC3\xAB"));
  // A long line is cut between characters.
  for (size_t lead = 0; lead < 3; ++lead) {
    LogCapture cut;
    LogInfo("%s", (std::string(lead, 'm') + [] {
                    std::string many;
                    for (int i = 0; i < 400; ++i) many += "\xE2\x82\xAC";
                    return many;
                  }()).c_str());
    const std::string line = cut.Lines()[0];
    EXPECT_LE(line.size(), Log::kBufferSize - 1);
    EXPECT_EQ((line.size() - 18 - lead) % 3, 0u) << "lead " << lead;
    EXPECT_EQ(line.substr(line.size() - 3), "\xE2\x82\xAC");
  }
}

// A text read with its length (a script's string, a name from a binary file) goes in whole:
// its zero bytes are written escaped instead of ending the message there.
TEST(Log, AQuotedTextKeepsWhatFollowsAZeroByte) {
  LogCapture capture;
  const std::string text("before\0after\nnext", 17);
  LogInfo("LUA: %s", LogQuote(text).c_str());
  ASSERT_EQ(capture.Messages().size(), 1u);
  EXPECT_EQ(capture.Messages()[0], "LUA: before\\x00after\\x0anext");
}

// A long line is cut between escapes, never inside one, whether the log wrote the escapes or
// the caller quoted them.
TEST(Log, ALongEscapedTextIsCutBetweenEscapes) {
  for (size_t lead = 0; lead < 4; ++lead) {
    for (const bool quoted : {false, true}) {
      LogCapture capture;
      const std::string text = std::string(lead, 'm') + std::string(600, '\x01');
      if (quoted) {
        LogInfo("%s", LogQuote(text).c_str());
      } else {
        LogInfo("%s", text.c_str());
      }
      ASSERT_EQ(capture.Lines().size(), 1u);
      const std::string line = capture.Lines()[0];
      EXPECT_LE(line.size(), Log::kBufferSize - 1);
      const std::string escapes = line.substr(18 + lead);
      EXPECT_EQ(escapes.size() % 4, 0u) << "lead " << lead << ": " << escapes.substr(escapes.size() - 8);
      EXPECT_EQ(escapes.substr(escapes.size() - 4), "\\x01");
    }
  }
}

TEST(Log, PrintfFunctionsFormatIntoTheProgramLog) {
  LogCapture capture;
  LogWarning("value %d of %s", 7, "ten");
  LogError("%s", "bad %s");  // outside text goes in as an argument, never as the format
  ASSERT_EQ(capture.Messages().size(), 2u);
  EXPECT_EQ(capture.Messages()[0], "value 7 of ten");
  EXPECT_EQ(capture.Messages()[1], "bad %s");
  EXPECT_EQ(capture.Lines()[1].substr(8, 10), " ERROR:   ");
}

TEST(Log, LongMessageIsCut) {
  LogCapture capture;
  const std::string huge(2000, 'm');
  LogInfo("%s", huge.c_str());
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), Log::kBufferSize - 1);
  EXPECT_EQ(lines[0].substr(18), std::string(Log::kBufferSize - 1 - 18, 'm'));
}

TEST(Log, BannersStayInMemoryOnly) {
  LogCapture capture;
  Log log;  // a log of its own, to see the banner
  ASSERT_EQ(log.Lines().size(), 3u);
  EXPECT_EQ(log.Lines()[0].View(), std::string(82, '*'));
  const std::string banner(log.Lines()[1].View());
  EXPECT_EQ(banner.rfind("*    Started logging: ", 0), 0u);
  EXPECT_EQ(banner.size(), 22u + 19u);  // e.g. "Mon Dec 14 14:20:07"
  EXPECT_EQ(banner[22 + 3], ' ');
  EXPECT_EQ(banner[22 + 13], ':');
  EXPECT_EQ(log.Lines()[2].View(), std::string(82, '*'));
  EXPECT_TRUE(capture.Output().empty());
}

TEST(Log, KeepsOnlyTheMostRecentLines) {
  LogCapture capture;
  Log log;  // 3 banner lines first
  const size_t added = Log::kKeptLines + 10;
  // From many places: one place writes only so many lines at once.
  for (size_t i = 0; i < added; ++i) {
    log.AddLine(LogSeverity::Info, std::to_string(i).c_str(), LogPlace{"kept", static_cast<int>(i / 50)});
  }
  EXPECT_EQ(log.LineCount(), added + 3);
  ASSERT_EQ(log.Lines().size(), Log::kKeptLines);
  EXPECT_EQ(log.Lines().front().View().substr(18), std::to_string(added - Log::kKeptLines));
  EXPECT_EQ(log.Lines().back().View().substr(18), std::to_string(added - 1));
  // Lines by their number in the run: the dropped ones and those not added yet are gone.
  EXPECT_EQ(log.LineAt(0), nullptr);
  EXPECT_EQ(log.LineAt(log.LineCount()), nullptr);
  ASSERT_NE(log.LineAt(log.LineCount() - 1), nullptr);
  EXPECT_EQ(log.LineAt(log.LineCount() - 1)->View().substr(18), std::to_string(added - 1));
  // Every line still reached the debugger output.
  EXPECT_EQ(capture.Output().size(), 2 * added);
}

// A line said again and again, whatever says it, is written once; its repeats are counted and
// the count goes in one line of its own before the next different line, so no flood reaches
// the log or the debugger output.
TEST(Log, ALineSaidAgainIsWrittenOnceThenItsCount) {
  struct Case {
    const char* what;
    std::vector<const char*> frame;  // said in this order at each of 250 frames
  };
  const std::vector<Case> cases = {
      {"the same line", {"Too long JML input buffer."}},
      {"two lines in turn", {"pack a too large", "pack b too large"}},
      {"a line and another severity's twin", {"twin", "twin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture capture;
    Log log;
    const uint64_t before = log.LineCount();
    for (int frame = 0; frame < 250; ++frame) {
      for (size_t i = 0; i < c.frame.size(); ++i) {
        log.AddLine(i == 0 ? LogSeverity::Error : LogSeverity::Warning, c.frame[i]);
      }
    }
    EXPECT_EQ(log.LineCount() - before, c.frame.size()) << "each line once while the repeats last";
    EXPECT_EQ(capture.Output().size(), 2 * c.frame.size());
    log.AddLine(LogSeverity::Info, "next");
    ASSERT_EQ(log.LineCount() - before, 2 * c.frame.size() + 1);
    for (size_t i = 0; i < c.frame.size(); ++i) {
      const std::string severity = i == 0 ? " ERROR:   " : " WARNING: ";
      EXPECT_EQ(log.LineAt(before + i)->View().substr(8), severity + c.frame[i]);
      EXPECT_EQ(log.LineAt(before + c.frame.size() + i)->View().substr(8),
                severity + c.frame[i] + " ... said 249 times more");
    }
    EXPECT_EQ(log.Lines().back().View().substr(18), "next");
    EXPECT_EQ(capture.Output().size(), 2 * (2 * c.frame.size() + 1)) << "the debugger output alike";
  }
}

TEST(Log, RepeatsAreCountedAnewAfterTheirCount) {
  LogCapture capture;
  Log log;
  const uint64_t before = log.LineCount();
  log.AddLine(LogSeverity::Error, "bad");
  log.SayRepeats();  // nothing to count yet
  const LogMark mark = log.Now();
  EXPECT_FALSE(log.HasLineSince(mark, "bad")) << "the line said before the mark";
  log.AddLine(LogSeverity::Error, "bad");
  EXPECT_TRUE(log.HasLineSince(mark, "bad")) << "a repeat counted since then says it";
  EXPECT_TRUE(log.SaidSince(mark));
  EXPECT_FALSE(log.HasLineSince(log.Now(), "bad")) << "a repeat counted before the mark does not";
  log.SayRepeats();
  log.AddLine(LogSeverity::Error, "bad");
  log.AddLine(LogSeverity::Error, "bad");
  log.SayRepeats();
  log.SayRepeats();  // nothing more
  ASSERT_EQ(log.LineCount() - before, 3u);
  EXPECT_EQ(log.LineAt(before + 1)->View().substr(18), "bad ... said 1 time more");
  EXPECT_EQ(log.LineAt(before + 2)->View().substr(18), "bad ... said 2 times more");
  EXPECT_FALSE(log.HasLineSince(log.Now(), "bad"));
  // Forgotten, the line is written in full when said again.
  log.AddLine(LogSeverity::Error, "bad");
  log.ForgetRepeats();
  log.AddLine(LogSeverity::Error, "bad");
  ASSERT_EQ(log.LineCount() - before, 5u);
  EXPECT_EQ(log.LineAt(before + 3)->View().substr(18), "bad ... said 1 time more");
  EXPECT_EQ(log.LineAt(before + 4)->View().substr(18), "bad");
}

// The log remembers a bounded number of different lines: one said longer ago than that is
// written again, and a long line keeps its count whole.
TEST(Log, RepeatsAreRememberedForTheRecentLinesOnly) {
  LogCapture capture;
  Log log;
  const uint64_t before = log.LineCount();
  for (size_t i = 0; i <= Log::kRecentLines; ++i) log.AddLine(LogSeverity::Info, std::to_string(i).c_str());
  log.AddLine(LogSeverity::Info, "0");  // forgotten: written
  log.AddLine(LogSeverity::Info, std::to_string(Log::kRecentLines).c_str());  // recent: counted
  EXPECT_EQ(log.LineCount() - before, Log::kRecentLines + 2);
  const std::string huge(2000, 'm');
  log.AddLine(LogSeverity::Info, huge.c_str());
  log.AddLine(LogSeverity::Info, huge.c_str());
  log.SayRepeats();
  const std::string count(log.Lines().back().View());
  EXPECT_EQ(count.size(), Log::kBufferSize - 1);
  EXPECT_EQ(count.substr(count.size() - 22), "m ... said 1 time more");
  EXPECT_EQ(log.LineAt(log.LineCount() - 3)->View().substr(18),
            std::to_string(Log::kRecentLines) + " ... said 1 time more");
}

// Repeats still pending when the log ends are counted in its last line to the debugger output.
TEST(Log, RepeatsPendingAtTheEndAreCounted) {
  LogCapture capture;
  {
    Log log;
    for (int i = 0; i < 3; ++i) LogError("%s", "");  // the program's log, forgotten by the capture
    for (int i = 0; i < 3; ++i) log.AddLine(LogSeverity::Warning, "once");
  }
  ASSERT_EQ(capture.Output().size(), 6u);
  EXPECT_EQ(capture.Output()[0].substr(18), "");
  EXPECT_EQ(capture.Output()[2].substr(18), "once");
  EXPECT_EQ(capture.Output()[4].substr(18), "once ... said 2 times more");
  EXPECT_EQ(capture.Lines().size(), 2u) << "the program's log counts its own repeats";
}

// However many different lines one place says each frame, and whatever they hold, it writes
// kPlaceBurst at once and kPlaceRate a second after that; the rest is held back and counted,
// a line a second, and every line said is accounted for. Another place still has its say, and
// a place that falls quiet may write again.
TEST(Log, OnePlaceSayingManyLinesIsBoundedAndCounted) {
  struct Case {
    const char* what;
    int per_frame;     // different lines a frame
    bool same_frames;  // the same lines every frame (else a number that changes)
  };
  const Case cases[] = {
      {"65 objects failing each frame", 65, true},
      {"500 objects failing each frame", 500, true},
      {"a line with a changing number", 1, false},
  };
  constexpr int kFrames = 250;  // five seconds at 50 frames a second
  constexpr LogPlace kFlood{"flood.cpp", 10};
  constexpr LogPlace kOther{"other.cpp", 20};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClock clock;
    g_fake_tick = 1000;
    LogCapture capture;
    Log log;
    const uint64_t before = log.LineCount();
    uint64_t said = 0;
    int changing = 0;
    for (int frame = 0; frame < kFrames; ++frame, g_fake_tick += 20) {
      for (int i = 0; i < c.per_frame; ++i, ++said) {
        const std::string text = "Could not find object <obj" + std::to_string(c.same_frames ? i : ++changing) + ">";
        log.AddLine(LogSeverity::Error, text.c_str(), kFlood);
      }
      if (frame % 50 == 0) log.AddLine(LogSeverity::Info, ("second " + std::to_string(frame / 50)).c_str(), kOther);
    }
    const uint64_t during = log.LineCount() - before;
    log.SayRepeats();
    uint64_t written = 0;
    uint64_t counted = 0;
    std::vector<std::string> others;
    for (uint64_t n = before; n < log.LineCount(); ++n) {
      const std::string line(log.LineAt(n)->View().substr(18));
      if (line.starts_with("second ")) {
        others.push_back(line);
        continue;
      }
      ASSERT_TRUE(line.starts_with("Could not find object <obj")) << line;
      const size_t held = line.find(" ... ");
      if (held == std::string::npos) {
        ++written;
        continue;
      }
      const std::string count = line.substr(held + 5);
      ASSERT_TRUE(count.ends_with(" lines like this held back") || count.ends_with(" line like this held back") ||
                  (count.starts_with("said ") && count.ends_with(" more")))
          << line;
      counted += std::stoull(count.starts_with("said ") ? count.substr(5) : count);
    }
    EXPECT_EQ(written + counted, said) << "every line said is written or counted";
    const uint64_t bound = Log::kPlaceBurst + Log::kPlaceRate * 5 + 1;
    EXPECT_LE(during, bound + 5 + 5) << "the place's lines, a count a second, the other place's";
    EXPECT_GE(written, Log::kPlaceBurst);
    EXPECT_EQ(others, (std::vector<std::string>{"second 0", "second 1", "second 2", "second 3", "second 4"}));
    // A place quiet for ten seconds may write a whole burst again.
    g_fake_tick += 10000;
    const uint64_t quiet = log.LineCount();
    for (uint32_t i = 0; i < Log::kPlaceBurst; ++i) {
      log.AddLine(LogSeverity::Error, ("later " + std::to_string(i)).c_str(), kFlood);
    }
    EXPECT_EQ(log.LineCount() - quiet, Log::kPlaceBurst);
  }
}

// A line said again from another place is a line of its own, not a repeat: two places that
// say the same text both write it (a start's log has no count line for them).
TEST(Log, TheSameTextFromTwoPlacesIsWrittenByEach) {
  LogCapture capture;
  Log log;
  const uint64_t before = log.LineCount();
  log.AddLine(LogSeverity::Info, "Creating the device...", LogPlace{"device.cpp", 1});
  log.AddLine(LogSeverity::Info, "Creating the device...", LogPlace{"device.cpp", 2});
  log.AddLine(LogSeverity::Info, "Creating the device...", LogPlace{"device.cpp", 2});
  log.SayRepeats();
  ASSERT_EQ(log.LineCount() - before, 3u);
  EXPECT_EQ(log.LineAt(before + 1)->View().substr(18), "Creating the device...");
  EXPECT_EQ(log.LineAt(before + 2)->View().substr(18), "Creating the device... ... said 1 time more");
}

// A hold keeps back what is said under it: the lines taken are its caller's to say, those still
// held when it ends are written then, in order, to the hold outside it first; past its room the
// lines go through at once.
TEST(Log, AHoldKeepsBackItsLinesUntilTakenOrEnded) {
  LogCapture capture;
  {
    LogHold outer;
    LogWarning("kept to the end");
    {
      LogHold inner;
      LogError("taken");
      LogInfo("left");
      const std::vector<LogHold::Line> taken = inner.Take();
      ASSERT_EQ(taken.size(), 2u);
      EXPECT_EQ(taken[0].message, "taken");
      EXPECT_EQ(taken[0].severity, LogSeverity::Error);
      LogInfo("after the take");
    }
    EXPECT_TRUE(capture.Messages().empty()) << "the inner hold's rest went to the outer one";
  }
  EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"kept to the end", "after the take"}));
  capture.Clear();
  {
    LogHold full;
    for (size_t i = 0; i <= Log::kRecentLines; ++i) LogInfo("line %zu", i);
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"line " + std::to_string(Log::kRecentLines)});
  }
  EXPECT_EQ(capture.Messages().size(), Log::kRecentLines + 1);
}
