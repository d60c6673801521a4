#include "door/door_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "door/keyboard_scene.h"
#include "kit/connection/graphics_detect.h"
#include "kit/door_end.h"
#include "kit/testing/fake_door.h"
#include "kit/testing/sample_drop_files.h"

namespace tapdek {
namespace {

const char kNodeFile[] = "/bbs/NODES.CNF";

using samples::Lines;

std::string Record(const std::string& dir, const std::string& name) {
  return samples::NodeRecord(dir, name, "N", "38400");
}

const std::string kDoorSys = samples::DoorSysFile();

// The door on node `tail` with a caller on COM1 whose terminal answers the
// query with `reply` (or not at all).
struct Call {
  explicit Call(const std::string& tail = "1", std::optional<std::string> reply = std::nullopt) : door(tail) {
    door.files.Put("TAPDEK.CFG", Lines({"Test BBS", "Sam Sysop", kNodeFile}));
    door.files.Put(kNodeFile, Record("/bbs/node", "door.sys"));
    door.files.Put("/bbs/node/door.sys", kDoorSys);  // as the record wrote it
    door.AddLine("COM1", door.line);
    if (reply) door.line.ReplyTo(kRipQuery, *reply);
  }
  int Run() {
    return door.RunBody([&] { TapdekRun(door.ctx); });
  }
  // The caller's writes, one entry per send.
  std::vector<std::string> Sends() const {
    std::vector<std::string> out;
    for (const std::string& e : door.log)
      if (e[0] == 'R') out.push_back(e.substr(1));
    return out;
  }
  bool LocalShows(const std::string& text) const {
    for (int r = 1; r <= FakeScreen::kRows; ++r)
      if (door.screen.Row(r).find(text) != std::string::npos) return true;
    return false;
  }

  FakeDoor door;
};

TEST(DoorRunTest, UnreadableConfigurationStopsBeforeTheKitStarts) {
  struct Case {
    std::optional<std::string> file;
    const char* failure;
  };
  for (const Case& c : {Case{std::nullopt, "File not found"}, Case{"", "Input past end of file"},
                        Case{"Test BBS\r\nSam Sysop\r\n", "Input past end of file"},
                        Case{"Test BBS\r\nSam Sysop", "Input past end of file"}}) {
    Call call;
    call.door.files = FakeFileSystem();
    if (c.file) call.door.files.Put("TAPDEK.CFG", *c.file);
    try {
      call.Run();
      ADD_FAILURE() << "no fatal error for " << c.failure;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.file(), "TAPDEK.CFG");
      EXPECT_EQ(e.failure(), c.failure);
    }
    EXPECT_EQ(call.door.ctx.s.DoorName, "TAPDEK v3.02");
    EXPECT_TRUE(call.door.lines.opened.empty());
    EXPECT_TRUE(call.door.log.empty());
  }
}

TEST(DoorRunTest, ConfigurationLinesAreTakenWhole) {
  Call call;
  // An empty BBS name, blanks kept around the sysop's name and after the
  // node file's path, and a fourth line that is not read.
  call.door.files.Put("TAPDEK.CFG", Lines({"", "  Sam  ", std::string(kNodeFile) + " ", "ignored"}));
  call.door.files.Put(std::string(kNodeFile) + " ", Record("/bbs/node", "door.sys"));
  call.door.files.Put(kNodeFile, Record("/elsewhere", "DOOR.SYS"));
  EXPECT_EQ(call.Run(), 0);
  EXPECT_EQ(call.door.ctx.s.SysopName, "  Sam  ");
  EXPECT_EQ(call.door.ctx.s.UserName, "JOE USER");
  EXPECT_EQ(call.door.ctx.s.BbsName, "DOS");
}

TEST(DoorRunTest, RipTerminalGetsTheSceneInOneSendOnALineOfItsOwn) {
  Call call("1", "RIPSCRIP015400");
  EXPECT_EQ(call.Run(), 0);
  EXPECT_EQ(call.door.ctx.s.RipCapable, 1);

  const std::vector<std::string> sends = call.Sends();
  const std::vector<std::string>& scene = KeyboardScene();
  std::string whole = "\r\n";
  for (const std::string& line : scene) whole += line + "\r\n";
  ASSERT_GE(sends.size(), 3u);
  // The scene, then only the end's cursor moves.
  EXPECT_EQ(std::vector<std::string>(sends.end() - 3, sends.end()),
            (std::vector<std::string>{whole, "\x1b[13;1H", "\x1b[1;1H"}));
  // Colour and clear come before the scene, after the query.
  const std::string before = call.door.line.sent().substr(0, call.door.line.sent().find(scene[0]));
  const size_t query = before.find(kRipQuery);
  ASSERT_NE(query, std::string::npos);
  EXPECT_NE(before.find("\x1b[0m\x1b[1;35m\x1b[40m", query), std::string::npos);
  EXPECT_NE(before.find("\x1b[2J", query), std::string::npos);

  EXPECT_EQ(call.door.screen.At(3, 1, 20), "Activating Tapdek...");
  EXPECT_EQ(call.door.screen.output().find("|1U"), std::string::npos);
}

TEST(DoorRunTest, OtherTerminalsTakeThePlainPath) {
  for (const std::optional<std::string>& reply :
       {std::optional<std::string>(), std::optional<std::string>("ANSI"), std::optional<std::string>("rip"),
        std::optional<std::string>("RI"), std::optional<std::string>(" RIPSCRIP015400")}) {
    Call call("1", reply);
    EXPECT_EQ(call.Run(), 0);
    EXPECT_EQ(call.door.ctx.s.RipCapable, 0) << reply.value_or("(none)");
    const std::string& sent = call.door.line.sent();
    EXPECT_EQ(sent.find("|1U"), std::string::npos) << reply.value_or("(none)");
    const std::string after = sent.substr(sent.find(kRipQuery));
    EXPECT_NE(after.find("\x1b[0m\x1b[1;35m\x1b[40m"), std::string::npos);
    EXPECT_NE(after.find("\x1b[2J"), std::string::npos);
    EXPECT_FALSE(call.LocalShows("Activating Tapdek..."));
  }
}

TEST(DoorRunTest, CallerHangingUpInTheSceneIsNoticedOnlyAtTheEnd) {
  Call full("1", "RIPSCRIP015400");
  ASSERT_EQ(full.Run(), 0);
  const std::string stream = full.door.line.sent();
  const size_t cut = stream.find(KeyboardScene()[10]) + 5;

  Call call("1", "RIPSCRIP015400");
  call.door.line.HangUpAfterSent(cut);
  EXPECT_EQ(call.Run(), 0);
  EXPECT_EQ(call.door.line.sent(), stream.substr(0, cut));
  EXPECT_EQ(call.door.screen.At(13, 1, 40), "Shutting door down after lost carrier...");
  // No carrier check between the lines: the blinking notice of a check
  // would have cleared the screen first.
  EXPECT_FALSE(call.LocalShows("Loss of Carrier has been detected."));
  EXPECT_TRUE(call.LocalShows("Activating Tapdek..."));
  EXPECT_TRUE(call.door.line.closed());
}

TEST(DoorRunTest, LocalModeClearsAndEnds) {
  Call call("0");
  EXPECT_EQ(call.Run(), 0);
  EXPECT_TRUE(call.door.lines.opened.empty());
  EXPECT_EQ(call.door.files.reads, 1);  // TAPDEK.CFG only
  EXPECT_EQ(call.door.ctx.s.UserName, "Sam Sysop");
  EXPECT_EQ(call.door.screen.At(24, 37, 12), "TAPDEK v3.02");
  EXPECT_FALSE(call.LocalShows("Activating Tapdek..."));
}

}  // namespace
}  // namespace tapdek
