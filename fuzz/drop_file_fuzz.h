#pragma once

// What the drop-file targets share: the input is the drop file, read by one
// reader over the fake services as DoorInit would call it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "kit/connection/drop_files.h"
#include "kit/door_end.h"
#include "kit/testing/fake_door.h"

namespace tapdek {
namespace fuzz {

constexpr char kDropDir[] = "/BBS/NODE1";

using DropFileReader = std::function<void(DoorContext&, const std::string&)>;

template <typename T>
void CheckSource(const Said<T>& fact, const std::string& path) {
  FUZZ_CHECK(fact.from.empty() || fact.from == path, fact.from);
}

// Reads `data` as the file `name` with `reader`. Returns false when the
// reader refused the file (checked to name it), true when it filled `door`
// and its caller's record. The first readers take the COM port from one
// character; the others as their formats write it (`max_com_port`).
inline bool ReadDropFile(FakeDoor& door, const uint8_t* data, size_t size, const char* name,
                         const DropFileReader& reader, int max_com_port = 9) {
  const std::string path = std::string(kDropDir) + "/" + name;
  door.files.Put(path, std::string(reinterpret_cast<const char*>(data), size));
  door.ctx.s.DropFileName = name;
  try {
    reader(door.ctx, kDropDir);
  } catch (const FatalError& e) {
    FUZZ_CHECK(e.file() == path, e.what());
    FUZZ_CHECK(!e.failure().empty(), e.what());
    return false;
  }
  const DoorState& s = door.ctx.s;
  FUZZ_CHECK(s.SecurityLevel <= 32000, std::to_string(s.SecurityLevel));
  FUZZ_CHECK(s.AnsiOn == 0 || s.AnsiOn == 1, std::to_string(s.AnsiOn));
  FUZZ_CHECK(s.ComPort >= 0 && s.ComPort <= max_com_port, std::to_string(s.ComPort));
  FUZZ_CHECK(s.DataBits >= 0 && s.DataBits <= 9, std::to_string(s.DataBits));
  // Every fact of the record names this file, or nothing.
  const Caller& c = door.ctx.caller;
  CheckSource(c.name, path);
  CheckSource(c.alias, path);
  CheckSource(c.location, path);
  CheckSource(c.security_level, path);
  CheckSource(c.minutes_left, path);
  CheckSource(c.emulation, path);
  CheckSource(c.node, path);
  CheckSource(c.bbs_name, path);
  CheckSource(c.sysop_name, path);
  CheckSource(c.line, path);
  CheckSource(c.software, path);
  FUZZ_CHECK(c.line.value.kind == LineKind::kLocal || c.line.known(), "a line no file gave");
  return true;
}

// The record's texts from a text drop file: each one line of it, without
// the blanks at its ends.
inline void CheckTextCaller(const Caller& c) {
  for (const std::string* text :
       {&c.name.value, &c.alias.value, &c.location.value, &c.bbs_name.value, &c.sysop_name.value}) {
    FUZZ_CHECK(text->find_first_of("\r\n") == std::string::npos, *text);
    FUZZ_CHECK(text->empty() || (text->front() != ' ' && text->back() != ' '), *text);
  }
}

// Reads a text drop file of a format read through the record.
inline void ReadTextDropFile(const uint8_t* data, size_t size, const char* name, const DropFileReader& reader) {
  FakeDoor door("1");
  if (ReadDropFile(door, data, size, name, reader, 32767)) CheckTextCaller(door.ctx.caller);
}

// Reads a binary drop file: its texts never exceed their fields.
inline void ReadBinaryDropFile(const uint8_t* data, size_t size, const char* name, const DropFileReader& reader,
                               size_t name_width) {
  FakeDoor door("1");
  if (!ReadDropFile(door, data, size, name, reader, 32767)) return;
  const Caller& c = door.ctx.caller;
  FUZZ_CHECK(c.name.value.size() <= name_width, c.name.value);
  FUZZ_CHECK(c.location.value.size() <= 25, c.location.value);
}

}  // namespace fuzz
}  // namespace tapdek
