#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "door/keyboard_scene.h"
#include "door/preview.h"
#include "platform/fakes/scratch_folder.h"
#include "render/png_writer.h"
#include "render/rip_renderer.h"
#include "testing/harness.h"

namespace tapdek {
namespace {

namespace fs = std::filesystem;

using e2e::ReadFileBytes;

// The two programs that draw RIPscrip to PNG, run as a sysop runs them: in
// an empty folder, no settings anywhere.
class PictureProgramsTest : public ::testing::Test {
 protected:
  e2e::ProgramRun Run(const std::string& program, const std::vector<std::string>& args) {
    return e2e::RunProgram(program, args, dir_.string());
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  ScratchFolder scratch_{"tapdek-rip2png-test"};
  const fs::path dir_ = scratch_.path();
};

TEST_F(PictureProgramsTest, Rip2PngDrawsTheFileAndCountsWhatItSkipped) {
  // Names with control bytes are escaped; icons and block mode are read
  // and said not drawn; stroked text names its stand-in.
  const std::string rip =
      "!|c0E|L00001010|C0A0A05|k0A0A05|k0A0A05|1\x07\r\n"
      "\x01|1I0000000x.icn|Y01000400|@0A0AHello\r\n"
      "\x02|9\x1b" "00000000\r\n";
  Write("in.rip", rip);
  const e2e::ProgramRun r = Run("tapdek-rip2png", {"in.rip", "out.png"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "tapdek-rip2png: wrote out.png: 0 buttons; skipped 3 commands of other kinds (|1\\x07 x1, |k x2)\n"
            "tapdek-rip2png: 2 commands read and not drawn (icons, scenes and block-mode transfers) (|1I x1, "
            "|9\\x1B x1)\n"
            "tapdek-rip2png: 1 texts in stroked fonts drawn with free stand-ins:\n"
            "  triplex (as Hershey triplex roman): \"Hello\"\n");
  EXPECT_EQ(ReadFileBytes(dir_ / "out.png"), render::EncodePng(render::RenderRip(rip).image));
}

TEST_F(PictureProgramsTest, Rip2PngNamesTheFileItCannotReadOrWrite) {
  Write("in.rip", "!|c0E\r\n");
  fs::create_directory(dir_ / "folder");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"none.rip", "out.png"}, "tapdek-rip2png: cannot read none.rip: File not found\n"},
      {{"folder", "out.png"}, "tapdek-rip2png: cannot read folder: "},
      {{"in.rip", "no/such/out.png"}, "tapdek-rip2png: cannot write no/such/out.png: No such file or directory\n"},
      {{"in.rip", "folder"}, "tapdek-rip2png: cannot write folder: Is a directory\n"},
  };
  for (const Case& c : cases) {
    const e2e::ProgramRun r = Run("tapdek-rip2png", c.args);
    EXPECT_EQ(r.code, 1) << c.args[0];
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.png"));
  // Nothing half-written is left beside the output.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
  const e2e::ProgramRun usage = Run("tapdek-rip2png", {"in.rip"});
  EXPECT_EQ(usage.code, 2);
  EXPECT_NE(usage.err.find("usage: tapdek-rip2png IN.rip OUT.png"), std::string::npos);
}

TEST_F(PictureProgramsTest, PreviewNeedsNoSettingsAndWritesTheKeyboard) {
  const e2e::ProgramRun r = Run("tapdek", {"--preview=keyboard.png"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "tapdek: wrote keyboard.png: the keyboard of 79 keys, 640 x 350\n");
  EXPECT_EQ(ReadFileBytes(dir_ / "keyboard.png"), render::EncodePng(render::RenderRip(KeyboardSceneText()).image));

  const e2e::ProgramRun none = Run("tapdek", {"--preview="});
  EXPECT_EQ(none.code, 2);
  EXPECT_EQ(none.err, "tapdek: --preview needs a file name: --preview=FILE.png\n");
  const e2e::ProgramRun bad = Run("tapdek", {"--preview=no/such/k.png"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.err, "tapdek: cannot write the preview no/such/k.png: No such file or directory\n");
}

}  // namespace
}  // namespace tapdek
