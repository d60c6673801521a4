// The whole start of a call over the fakes: the door's settings, the node
// file they name, the drop file a node record names and the caller's answer
// to the RIPscrip query, each as bad as a sysop or a BBS can make it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_run.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/startup_input.h"
#include "kit/connection/graphics_detect.h"
#include "kit/connection/node_config.h"
#include "kit/connection/text_reader.h"
#include "kit/door_end.h"
#include "kit/termio/output.h"
#include "kit/testing/fake_door.h"

namespace {

namespace nr = tapdek::node_record;

// More records than this only repeat what the first ones reach.
constexpr size_t kRecordsPlaced = 16;

}  // namespace

// Input: the command tail, TAPDEK.CFG, the node file, the drop file and the
// caller's reply, parted by 0x1E bytes. The drop file is where each of the
// first records names it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> part =
      startup_input::Carve(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string& tail = part[0];
  const std::string& config = part[1];
  const std::string& nodes = part[2];
  const std::string& drop = part[3];
  const std::string& reply = part[4];

  tapdek::FakeDoor door(tail);
  door.files.Put("TAPDEK.CFG", config);
  const std::string node_file = startup_input::NodeFilePath(config);
  door.files.Put(node_file, nodes);
  for (size_t r = 0; r < kRecordsPlaced && (r + 1) * nr::kSize <= nodes.size(); ++r) {
    const tapdek::NodeConfig n = tapdek::ParseNodeRecord(std::string_view(nodes).substr(r * nr::kSize, nr::kSize));
    door.files.Put(tapdek::TrimUpper(n.DropFileDir) + "/" + tapdek::TrimUpper(n.DropFileName), drop);
  }
  // Every port a drop file can name, and the descriptors of the samples.
  for (int port = 1; port <= 9; ++port) door.AddLine("COM" + std::to_string(port), door.line);
  door.AddLine("fd:5", door.line);
  door.AddLine("telnet-fd:5", door.line);
  door.line.ReplyTo(tapdek::kRipQuery, reply);

  try {
    tapdek::TapdekRun(door.ctx);
    FUZZ_CHECK(door.ctx.call.ended, "a call that returned without its end");
    FUZZ_CHECK(door.ctx.call.exit_code == 0 || door.ctx.call.exit_code == tapdek::kFatalExitCode,
               std::to_string(door.ctx.call.exit_code));
  } catch (const tapdek::DoorEnd& end) {
    // A call that ran, or a start-up failure the sysop is told of.
    FUZZ_CHECK(end.code == 0 || end.code == tapdek::kFatalExitCode, std::to_string(end.code));
  } catch (const tapdek::FatalError& e) {
    FUZZ_CHECK(!e.file().empty() && !e.failure().empty(), e.what());
  }
  return 0;
}
