#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tapdek {

/// One record of the node configuration file, as DoorInit takes it (trimmed,
/// upper-cased, numbers taken by their value).
struct NodeConfig {
  std::string DropFileDir;
  std::string DropFileName;
  /// The folder and name trimmed only: the drop file is opened, and named in
  /// messages, as the record wrote it.
  std::string dir_as_written;
  std::string name_as_written;
  int16_t ComIrq = 0;
  int16_t UseFossil = 0;
  int32_t PortSpeed = 0;
};

/// Record layout: offsets and widths shared by the reader, the writer and
/// their tests.
namespace node_record {
constexpr size_t kSize = 104;
constexpr size_t kDirOffset = 0, kDirWidth = 80;
constexpr size_t kNameOffset = 80, kNameWidth = 12;
constexpr size_t kIrqOffset = 92, kIrqWidth = 2;
constexpr size_t kUnusedOffset = 94, kUnusedWidth = 3;
constexpr size_t kFossilOffset = 97, kFossilWidth = 1;
constexpr size_t kSpeedOffset = 98, kSpeedWidth = 6;
}  // namespace node_record

/// Takes the fields of one 104-byte record.
NodeConfig ParseNodeRecord(std::string_view record);

/// Record `node` (1-based) of a node file's bytes. False when the node is
/// below 1 or the file holds no whole record for it.
bool FindNodeRecord(std::string_view file, int node, NodeConfig& out);

/// What stands in for a record when the BBS names the drop file itself
/// (--dropfile): its folder and name from the path, no interrupt line, no
/// FOSSIL driver, the line's own speed.
NodeConfig RecordForDropFile(const std::string& path);

/// Raw field texts for writing a record (the node-record command).
struct NodeRecordFields {
  std::string dir, name, irq, fossil, speed;
};
/// Builds a 104-byte record. False, with a message naming the field, when a
/// value does not fit its width.
bool FormatNodeRecord(const NodeRecordFields& fields, std::string& record, std::string& error);

}  // namespace tapdek
