// The named forms of the kit's routines do what the numeric forms do, byte
// for byte at both ends, and return what the numeric forms leave in DoorState.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kit/tapdek_kit.h"
#include "kit/testing/fake_door.h"
#include "kit/connection/port_and_exit_internal.h"
#include "kit/supervision/status_line_internal.h"
#include "kit/termio/box_internal.h"
#include "kit/termio/input_internal.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

// What a call did: both ends' writes in order, what it left in DoorState and
// how it ended.
struct Outcome {
  std::string ends;
  std::string input_text;
  int more_answer = 0;
  int rip_capable = 0;
  int code = 0;
};

// What the two ends do during a call: the caller's bursts, one every 100 ms
// after the call starts, the caller's reply to the RIPscrip query, a key
// pressed at the local keyboard as the call starts.
struct Script {
  std::vector<std::string> typed = {};
  std::string rip_reply = {};
  std::string local_key = {};
};

// Runs `body` on a fresh door with a remote caller.
Outcome RunCall(const std::function<void(DoorContext&)>& body, const Script& script = {}) {
  FakeDoor door;
  door.OpenRemote();
  DoorState& s = door.ctx.s;
  s.TimeAllowed = 60;
  s.TimeLeft = 60;
  s.TimeLeftAtKey = 60;
  s.LastTimeLeft = 60;
  s.StartSeconds = static_cast<int32_t>(door.clock.SecondsSinceMidnight());
  s.DoorName = "NAMED";
  int64_t at = door.clock.MonotonicMs();
  for (const std::string& burst : script.typed) door.line.FeedAt(at += 100, burst);
  if (!script.rip_reply.empty()) door.line.ReplyTo("\x1b[0!", script.rip_reply);
  if (!script.local_key.empty()) door.keyboard.Press(script.local_key);
  Outcome out;
  out.code = door.Run([&] { body(door.ctx); });
  for (const std::string& entry : door.log) out.ends += entry + '|';
  out.input_text = s.InputText;
  out.more_answer = s.MoreAnswer;
  out.rip_capable = s.RipCapable;
  return out;
}

void ExpectSame(const Outcome& named, const Outcome& numeric) {
  EXPECT_EQ(named.ends, numeric.ends);
  EXPECT_EQ(named.input_text, numeric.input_text);
  EXPECT_EQ(named.more_answer, numeric.more_answer);
  EXPECT_EQ(named.rip_capable, numeric.rip_capable);
  EXPECT_EQ(named.code, numeric.code);
}

TEST(NamedColorTest, ColoursAreThePcNumbers) {
  const struct {
    Color color;
    int number;
  } kCases[] = {
      {Color::kBlack, 0},       {Color::kBlue, 1},        {Color::kGreen, 2},       {Color::kCyan, 3},
      {Color::kRed, 4},         {Color::kMagenta, 5},     {Color::kBrown, 6},       {Color::kLightGray, 7},
      {Color::kDarkGray, 8},    {Color::kLightBlue, 9},   {Color::kLightGreen, 10}, {Color::kLightCyan, 11},
      {Color::kLightRed, 12},   {Color::kLightMagenta, 13}, {Color::kYellow, 14},   {Color::kWhite, 15},
  };
  for (const auto& c : kCases) EXPECT_EQ(ColorNumber(c.color), c.number);
}

struct FormCase {
  const char* name;
  std::function<void(DoorContext&)> named;
  std::function<void(DoorContext&)> numeric;
  std::vector<std::string> typed = {};
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class NamedFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(NamedFormTest, DoesWhatTheNumericFormDoes) {
  const FormCase& c = GetParam();
  const Outcome named = RunCall(c.named, {.typed = c.typed});
  ExpectSame(named, RunCall(c.numeric, {.typed = c.typed}));
  EXPECT_FALSE(named.ends.empty());
}

const int kRow = 7;

INSTANTIATE_TEST_SUITE_P(
    Kit, NamedFormTest,
    ::testing::Values(
        FormCase{"ColorSteady", [](DoorContext& ctx) { DoorColor(ctx, Color::kYellow, Color::kBlue); },
                 [](DoorContext& ctx) { DoorColor(ctx, 14, 1, 0); }},
        FormCase{"ColorBlinking", [](DoorContext& ctx) { DoorColor(ctx, Color::kLightRed, Color::kBlack, kBlink); },
                 [](DoorContext& ctx) { DoorColor(ctx, 12, 0, 1); }},
        FormCase{"LocalColorBlinking",
                 [](DoorContext& ctx) { LocalTextColor(ctx, Color::kLightCyan, Color::kBlack, kBlink); },
                 [](DoorContext& ctx) { LocalTextColor(ctx, 27, 0); }},
        FormCase{"LocalColorSteady", [](DoorContext& ctx) { LocalTextColor(ctx, Color::kWhite, Color::kRed); },
                 [](DoorContext& ctx) { LocalTextColor(ctx, 15, 4); }},
        FormCase{"PrintNewLine", [](DoorContext& ctx) { DoorPrint(ctx, "hi", kNewLine); },
                 [](DoorContext& ctx) { DoorPrint(ctx, "hi", 1); }},
        FormCase{"PrintSameLine",
                 [](DoorContext& ctx) {
                   DoorPrint(ctx, "a", kSameLine);
                   DoorPrint(ctx, "b");
                 },
                 [](DoorContext& ctx) {
                   DoorPrint(ctx, "a", 0);
                   DoorPrint(ctx, "b", 0);
                 }},
        FormCase{"Locate",
                 [](DoorContext& ctx) {
                   int col = 300;
                   DoorLocate(ctx, {.row = kRow, .col = kRow});
                   DoorLocate(ctx, {.row = kRow + 1, .col = col});
                   DoorLocate(ctx, {.row = col, .col = kRow * 2});
                 },
                 [](DoorContext& ctx) {
                   DoorLocate(ctx, 7, 7);
                   DoorLocate(ctx, 8, 300);
                   DoorLocate(ctx, 300, 14);
                 }},
        FormCase{"PrintAtAndLocalLocate",
                 [](DoorContext& ctx) {
                   DoorPrintAt(ctx, {.row = 4, .col = 13}, "hi");
                   LocalLocate(ctx, {.row = 3, .col = 1});
                 },
                 [](DoorContext& ctx) {
                   DoorPrintAt(ctx, 4, 13, "hi");
                   LocalLocate(ctx, 3, 1);
                 }},
        FormCase{"PauseOnItsRow", [](DoorContext& ctx) { DoorPause(ctx); },
                 [](DoorContext& ctx) { DoorPause(ctx, 23); }, {"x"}},
        FormCase{"Box",
                 [](DoorContext& ctx) {
                   DrawBox(ctx, {.top = 2,
                                 .left = 10,
                                 .height = 3,
                                 .width = 50,
                                 .top_left_color = Color::kLightCyan,
                                 .bottom_right_color = Color::kCyan});
                 },
                 [](DoorContext& ctx) { DrawBox(ctx, 2, 10, 11, 3, 3, 50); }},
        FormCase{"InputLineMaskedAutoEnd", [](DoorContext& ctx) { DoorInputLine(ctx, {.max_length = 3, .auto_end = kAutoEnd, .mask = kMasked}); },
                 [](DoorContext& ctx) { DoorInputLine(ctx, 1, 3, 1); }, {"a", "b", "c"}},
        FormCase{"InputLineShown", [](DoorContext& ctx) { DoorInputLine(ctx, {.max_length = 8}); },
                 [](DoorContext& ctx) { DoorInputLine(ctx, 0, 8, 0); }, {"ab", "c", "\r"}},
        FormCase{"PromptInput",
                 [](DoorContext& ctx) {
                   DoorPromptInput(ctx, {.row = 8,
                                         .col = 3,
                                         .prompt = "Your favourite colour?",
                                         .prompt_fg = Color::kLightGreen,
                                         .prompt_blink = kBlink,
                                         .width = 20,
                                         .input_fg = Color::kWhite,
                                         .input_bg = Color::kBlue,
                                         .auto_end = kAutoEnd,
                                         .mask = kMasked});
                 },
                 [](DoorContext& ctx) {
                   DoorPromptInput(ctx, 20, 1, 15, 1, 1, "Your favourite colour?", 10, 0, 8, 3, 1);
                 },
                 {"red", "\r"}},
        FormCase{"StatusNameOnly", [](DoorContext& ctx) { DoorStatusLine(ctx, StatusView::kNameOnly); },
                 [](DoorContext& ctx) { DoorStatusLine(ctx, 99); }},
        FormCase{"ExitReturning", [](DoorContext& ctx) { DoorExit(ctx, kReturningMessage); },
                 [](DoorContext& ctx) { DoorExit(ctx, 1); }},
        FormCase{"ExitSilent", [](DoorContext& ctx) { DoorExit(ctx, kNoExitMessage); },
                 [](DoorContext& ctx) { DoorExit(ctx, 0); }}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

TEST(NamedFormTest, CursorTellsWhereLocateLeftIt) {
  Position at;
  RunCall([&](DoorContext& ctx) {
    DoorLocate(ctx, {.row = 5, .col = 9});
    at = DoorCursor(ctx);
  });
  EXPECT_EQ(at.row, 5);
  EXPECT_EQ(at.col, 9);
}

// The kit's own numeric form hands back what the cursor record kept.
TEST(NamedFormTest, LocateWithVariablesStillHandsThePositionBack) {
  int row = 0, col = 0;
  RunCall([&](DoorContext& ctx) {
    int r = 300, c = 2;
    DoorLocate(ctx, r, c);
    row = r;
    col = c;
  });
  EXPECT_EQ(row, 44);
  EXPECT_EQ(col, 2);
}

TEST(ReturnedResultTest, InputRoutinesReturnTheInputText) {
  std::string line, prompted, key;
  const Outcome typed = RunCall([&](DoorContext& ctx) { line = DoorInputLine(ctx, {.max_length = 8}); }, {.typed = {"ab", "\r"}});
  EXPECT_EQ(line, "ab");
  EXPECT_EQ(line, typed.input_text);
  RunCall([&](DoorContext& ctx) { prompted = DoorPromptInput(ctx, {.prompt = "?", .width = 4}); }, {.typed = {"xyz", "\r"}});
  EXPECT_EQ(prompted, "xyz");
  const Outcome got = RunCall([&](DoorContext& ctx) { key = DoorGetKey(ctx); }, {.local_key = "q"});
  EXPECT_EQ(key, "q");
  EXPECT_EQ(key, got.input_text);
}

TEST(ReturnedResultTest, MoreReturnsTheAnswer) {
  const struct {
    const char* typed;
    MoreChoice choice;
  } kCases[] = {{"y", MoreChoice::kYes}, {"\r", MoreChoice::kYes}, {"c", MoreChoice::kContinuous},
                {"N", MoreChoice::kNo}};
  for (const auto& c : kCases) {
    MoreChoice choice = MoreChoice::kYes;
    const Outcome out = RunCall([&](DoorContext& ctx) { choice = DoorMore(ctx); }, {.typed = {c.typed}});
    EXPECT_EQ(choice, c.choice) << c.typed;
    EXPECT_EQ(static_cast<int>(choice), out.more_answer) << c.typed;
  }
}

TEST(ReturnedResultTest, DetectGraphicsReturnsRipCapable) {
  for (const std::string reply : {"RIPSCRIP015400", "", "RI"}) {
    bool rip = false;
    const Outcome out = RunCall([&](DoorContext& ctx) { rip = DetectGraphics(ctx); }, {.rip_reply = reply});
    EXPECT_EQ(rip, reply == "RIPSCRIP015400") << reply;
    EXPECT_EQ(rip, out.rip_capable == 1) << reply;
  }
}

}  // namespace
}  // namespace tapdek
