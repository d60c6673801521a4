// The node file: records of fixed width that the sysop's tools (or a hex
// editor) wrote, looked up by the node number from the command line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "kit/connection/node_config.h"
#include "kit/termio/output.h"

namespace {

namespace nr = tapdek::node_record;

bool AllDigits(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

void CheckRecord(const tapdek::NodeConfig& n) {
  FUZZ_CHECK(n.DropFileDir.size() <= nr::kDirWidth, n.DropFileDir);
  FUZZ_CHECK(n.DropFileName.size() <= nr::kNameWidth, n.DropFileName);
  FUZZ_CHECK(n.UseFossil == 0 || n.UseFossil == 1, std::to_string(n.UseFossil));
  // Two characters cannot spell a number beyond these (six can: "1E9999").
  FUZZ_CHECK(n.ComIrq >= -9 && n.ComIrq <= 99, std::to_string(n.ComIrq));
}

// A record written by the node-record command reads back as written.
void CheckRoundTrip(std::string_view text) {
  tapdek::NodeRecordFields fields;
  const auto take = [&](size_t n) {
    std::string part(text.substr(0, n));
    text.remove_prefix(part.size());
    return part;
  };
  fields.dir = take(text.size() / 2);
  fields.name = take(text.size() / 2);
  fields.irq = take(2);
  fields.fossil = take(1);
  fields.speed = std::string(text);
  std::string record, error;
  if (!tapdek::FormatNodeRecord(fields, record, error)) {
    FUZZ_CHECK(!error.empty(), "a refused record without a message");
    return;
  }
  FUZZ_CHECK(record.size() == nr::kSize, std::to_string(record.size()));
  FUZZ_CHECK(AllDigits(fields.irq) && AllDigits(fields.speed), "a number field of other characters");
  const tapdek::NodeConfig n = tapdek::ParseNodeRecord(record);
  CheckRecord(n);
  FUZZ_CHECK(n.DropFileDir == tapdek::TrimUpper(fields.dir), n.DropFileDir);
  FUZZ_CHECK(n.DropFileName == tapdek::TrimUpper(fields.name), n.DropFileName);
  FUZZ_CHECK(n.UseFossil == (fields.fossil == "Y" ? 1 : 0), fields.fossil);
  FUZZ_CHECK(n.PortSpeed == (fields.speed.empty() ? 0 : std::stoi(fields.speed)), fields.speed);
}

}  // namespace

// Input: two bytes of node number (signed), then the node file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int node = static_cast<int16_t>(data[0] | data[1] << 8);
  const std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);

  tapdek::NodeConfig n;
  const bool found = tapdek::FindNodeRecord(file, node, n);
  const bool whole = node >= 1 && static_cast<size_t>(node) * nr::kSize <= file.size();
  FUZZ_CHECK(found == whole, "node " + std::to_string(node) + " of " + std::to_string(file.size()) + " bytes");
  if (found) CheckRecord(n);
  // A record cut short (the last of a truncated file) is read by its fields.
  CheckRecord(tapdek::ParseNodeRecord(file.substr(0, nr::kSize)));
  CheckRoundTrip(file.substr(0, 120));
  return 0;
}
