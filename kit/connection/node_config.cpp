#include "kit/connection/node_config.h"

#include <algorithm>
#include <limits>

#include "kit/connection/text_reader.h"
#include "kit/termio/output.h"
#include "platform/pure/text_fields.h"
#include "kit/termio/output_internal.h"

namespace tapdek {

namespace {

namespace nr = node_record;

std::string_view Slice(std::string_view record, size_t offset, size_t width) {
  if (offset >= record.size()) return {};
  return record.substr(offset, width);
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The record starts all blanks, so what a text leaves of its width stays padded.
void Put(std::string& record, size_t offset, std::string_view text) {
  record.replace(offset, text.size(), text);
}

}  // namespace

NodeConfig ParseNodeRecord(std::string_view record) {
  NodeConfig n;
  n.DropFileDir = TrimUpper(Slice(record, nr::kDirOffset, nr::kDirWidth));
  n.DropFileName = TrimUpper(Slice(record, nr::kNameOffset, nr::kNameWidth));
  n.dir_as_written = TrimBlanks(Slice(record, nr::kDirOffset, nr::kDirWidth));
  n.name_as_written = TrimBlanks(Slice(record, nr::kNameOffset, nr::kNameWidth));
  const int32_t irq = TextValue(Slice(record, nr::kIrqOffset, nr::kIrqWidth));
  n.ComIrq = static_cast<int16_t>(std::clamp<int32_t>(irq, std::numeric_limits<int16_t>::min(),
                                                      std::numeric_limits<int16_t>::max()));
  n.UseFossil = TrimUpper(Slice(record, nr::kFossilOffset, nr::kFossilWidth)) == "Y" ? 1 : 0;
  n.PortSpeed = TextValue(Slice(record, nr::kSpeedOffset, nr::kSpeedWidth));
  return n;
}

bool FindNodeRecord(std::string_view file, int node, NodeConfig& out) {
  if (node < 1) return false;
  const size_t index = static_cast<size_t>(node) - 1;
  if (index >= file.size() / nr::kSize) return false;
  out = ParseNodeRecord(file.substr(index * nr::kSize, nr::kSize));
  return true;
}

bool FormatNodeRecord(const NodeRecordFields& fields, std::string& record, std::string& error) {
  auto too_long = [&](const char* what, const std::string& value, size_t width) {
    error = std::string(what) + " " + Quoted(value) + " is longer than " + std::to_string(width) +
            " characters";
    return false;
  };
  if (fields.dir.size() > nr::kDirWidth) {
    return too_long("drop-file directory", fields.dir, nr::kDirWidth);
  }
  if (fields.name.size() > nr::kNameWidth) {
    return too_long("drop-file name", fields.name, nr::kNameWidth);
  }
  if (fields.irq.size() > nr::kIrqWidth || !AllDigits(fields.irq)) {
    error = "interrupt line " + Quoted(fields.irq) + " is not a number of at most " +
            std::to_string(nr::kIrqWidth) + " digits";
    return false;
  }
  if (fields.fossil != "Y" && fields.fossil != "N" && !fields.fossil.empty()) {
    error = "FOSSIL flag " + Quoted(fields.fossil) + " is not Y, N or blank";
    return false;
  }
  if (fields.speed.size() > nr::kSpeedWidth || !AllDigits(fields.speed)) {
    error = "port speed " + Quoted(fields.speed) + " is not a number of at most " +
            std::to_string(nr::kSpeedWidth) + " digits";
    return false;
  }
  std::string out(nr::kSize, ' ');
  Put(out, nr::kDirOffset, fields.dir);
  Put(out, nr::kNameOffset, fields.name);
  Put(out, nr::kIrqOffset, fields.irq);
  Put(out, nr::kFossilOffset, fields.fossil);
  Put(out, nr::kSpeedOffset, fields.speed);
  record = std::move(out);
  return true;
}

NodeConfig RecordForDropFile(const std::string& path) {
  NodeConfig record;
  const size_t slash = path.rfind('/');
  record.dir_as_written = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  record.name_as_written = slash == std::string::npos ? path : path.substr(slash + 1);
  record.DropFileDir = UpperCase(record.dir_as_written);
  record.DropFileName = UpperCase(record.name_as_written);
  return record;
}

}  // namespace tapdek
