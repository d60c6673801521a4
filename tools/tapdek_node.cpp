// tapdek-node: writes and shows the records of the door's node file, so that
// no sysop has to lay out a 104-byte record by hand.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kit/connection/node_config.h"
#include "platform/pure/text_fields.h"
#include "tapdek/version.h"

namespace {

namespace nr = tapdek::node_record;
using tapdek::ParseDigits;
using tapdek::TrimBlanks;

constexpr int kOk = 0;
constexpr int kBadUsage = 1;
constexpr int kFileError = 2;
// The door takes its node number from the first two characters of its
// command line.
constexpr int kMaxNode = 99;

constexpr char kUsage[] =
    "usage: tapdek-node FILE show [N]\n"
    "       tapdek-node FILE set N --dir DIR --name NAME [--irq N] [--fossil Y|N] [--speed BPS]\n"
    "\n"
    "Shows or writes the records of a node file (record N describes node N).\n"
    "\n"
    "  show [N]        every record, or record N only\n"
    "  set N           writes record N; the file is made when it is missing, blank\n"
    "                  records are added before N when it is shorter, and the other\n"
    "                  records are kept as they are\n"
    "  --dir DIR       folder where the BBS writes the drop file (at most 80 characters)\n"
    "  --name NAME     drop-file name: DOOR32.SYS, DOOR.SYS, DORINFO1.DEF, TRIBBS.SYS,\n"
    "                  CHAIN.TXT, CALLINFO.BBS, SFDOORS.DAT, PCBOARD.SYS or\n"
    "                  EXITINFO.BBS (at most 12 characters)\n"
    "  --irq N         interrupt line, 0 to 99; blank when left out\n"
    "  --fossil Y|N    Y: check for a FOSSIL driver (the line must then open)\n"
    "  --speed BPS     port speed to program, at most 6 digits; blank or 0 leaves it\n"
    "  --version       prints the version\n"
    "\n"
    "Exit codes: 0 done, 1 bad usage or a value that does not fit, 2 file error.\n";

int Usage(const std::string& why) {
  std::cerr << "tapdek-node: " << why << "\n" << kUsage;
  return kBadUsage;
}

bool ParseNode(const std::string& text, int& node) {
  return ParseDigits(text, 2, node) && node >= 1 && node <= kMaxNode;
}

std::string NodeError(const std::string& text) {
  return "node number \"" + text + "\" is not 1 to " + std::to_string(kMaxNode);
}

// Missing is not an error for `set`; `exists` tells the two apart.
bool ReadFile(const std::string& path, std::string& bytes, bool& exists, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  exists = static_cast<bool>(in);
  if (!in) {
    if (errno == ENOENT) return true;
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) {
    error = path + ": read failed";
    return false;
  }
  bytes = all.str();
  return true;
}

bool CheckWholeRecords(const std::string& path, const std::string& bytes, std::string& error) {
  if (bytes.size() % nr::kSize == 0) return true;
  error = path + ": " + std::to_string(bytes.size()) + " bytes is not a whole number of " +
          std::to_string(nr::kSize) + "-byte records; not a node file?";
  return false;
}

void ShowRecord(int node, std::string_view record) {
  auto field = [&](size_t offset, size_t width) {
    return "\"" + TrimBlanks(record.substr(offset, width)) + "\"";
  };
  std::cout << "node " << node << ": dir " << field(nr::kDirOffset, nr::kDirWidth) << ", name "
            << field(nr::kNameOffset, nr::kNameWidth) << ", irq " << field(nr::kIrqOffset, nr::kIrqWidth)
            << ", fossil " << field(nr::kFossilOffset, nr::kFossilWidth) << ", speed "
            << field(nr::kSpeedOffset, nr::kSpeedWidth) << "\n";
}

int Show(const std::string& path, const std::vector<std::string>& args) {
  int only = 0;
  if (args.size() > 1) return Usage("show takes at most one node number");
  if (args.size() == 1 && !ParseNode(args[0], only)) return Usage(NodeError(args[0]));
  std::string bytes, error;
  bool exists = false;
  if (!ReadFile(path, bytes, exists, error)) {
    std::cerr << "tapdek-node: " << error << "\n";
    return kFileError;
  }
  if (!exists) {
    std::cerr << "tapdek-node: " << path << ": " << std::strerror(ENOENT) << "\n";
    return kFileError;
  }
  const size_t count = bytes.size() / nr::kSize;
  if (only > 0) {
    if (static_cast<size_t>(only) > count) {
      std::cerr << "tapdek-node: " << path << ": no record for node " << only << " (the file holds "
                << count << ")\n";
      return kFileError;
    }
    ShowRecord(only, std::string_view(bytes).substr((only - 1) * nr::kSize, nr::kSize));
  } else {
    for (size_t i = 0; i < count; ++i)
      ShowRecord(static_cast<int>(i) + 1, std::string_view(bytes).substr(i * nr::kSize, nr::kSize));
  }
  if (!CheckWholeRecords(path, bytes, error)) {
    std::cerr << "tapdek-node: " << error << "\n";
    return kFileError;
  }
  return kOk;
}

int Set(const std::string& path, const std::vector<std::string>& args) {
  if (args.empty()) return Usage("set needs a node number");
  int node = 0;
  if (!ParseNode(args[0], node)) return Usage(NodeError(args[0]));
  tapdek::NodeRecordFields fields;
  bool have_dir = false, have_name = false;
  for (size_t i = 1; i < args.size(); i += 2) {
    const std::string& option = args[i];
    if (i + 1 >= args.size()) return Usage(option + " needs a value");
    const std::string& value = args[i + 1];
    if (option == "--dir") {
      fields.dir = value;
      have_dir = true;
    } else if (option == "--name") {
      fields.name = value;
      have_name = true;
    } else if (option == "--irq") {
      fields.irq = value;
    } else if (option == "--fossil") {
      fields.fossil = value == "y" ? "Y" : value == "n" ? "N" : value;
    } else if (option == "--speed") {
      fields.speed = value;
    } else {
      return Usage("unknown option " + option);
    }
  }
  if (!have_dir) return Usage("set needs --dir");
  if (!have_name) return Usage("set needs --name");
  std::string record, error;
  if (!tapdek::FormatNodeRecord(fields, record, error)) {
    std::cerr << "tapdek-node: " << error << "\n";
    return kBadUsage;
  }

  std::string bytes;
  bool exists = false;
  if (!ReadFile(path, bytes, exists, error) || !CheckWholeRecords(path, bytes, error)) {
    std::cerr << "tapdek-node: " << error << "\n";
    return kFileError;
  }
  const size_t offset = static_cast<size_t>(node - 1) * nr::kSize;
  const size_t old_size = bytes.size();
  if (bytes.size() < offset + nr::kSize) bytes.resize(offset + nr::kSize, ' ');
  bytes.replace(offset, nr::kSize, record);

  // Only the record and the blank ones before it are written, in place: a
  // failed write cannot take the other records with it, and the file keeps
  // its owner and permissions.
  const size_t start = old_size < offset ? old_size : offset;
  std::fstream out;
  if (exists) {
    out.open(path, std::ios::binary | std::ios::in | std::ios::out);
  } else {
    out.open(path, std::ios::binary | std::ios::out);
  }
  if (!out || !out.seekp(static_cast<std::streamoff>(start)) ||
      !out.write(bytes.data() + start, static_cast<std::streamsize>(bytes.size() - start)) || !out.flush()) {
    std::cerr << "tapdek-node: " << path << ": " << std::strerror(errno ? errno : EIO) << "\n";
    return kFileError;
  }
  ShowRecord(node, record);
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return kOk;
    }
    if (a == "--version") {
      std::cout << "tapdek-node " << tapdek::kVersion << "\n";
      return kOk;
    }
  }
  if (args.size() < 2) return Usage(args.empty() ? "no node file named" : "no command given");
  const std::string path = args[0];
  const std::string command = args[1];
  const std::vector<std::string> rest(args.begin() + 2, args.end());
  if (command == "show") return Show(path, rest);
  if (command == "set") return Set(path, rest);
  return Usage("unknown command " + command);
}
