#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace tapdek {

/// How the caller's terminal draws.
enum class Emulation { kAscii, kAnsi, kRipscrip };

/// The BBS that wrote the drop file, where the file shows it (kUnknown
/// otherwise). Fields a BBS is known to write oddly are read as it means
/// them only when this names it.
enum class BbsSoftware { kUnknown, kSynchronet, kWwiv, kEnigma };

/// How the caller is connected.
enum class LineKind {
  kLocal,   ///< at the BBS's own keyboard
  kSerial,  ///< a COM port (port), or DOOR32.SYS's open descriptor (handle)
  kTelnet,  ///< a telnet socket the door inherits (handle)
};

/// The caller's line as the drop file gives it.
struct CallerLine {
  LineKind kind = LineKind::kLocal;
  int32_t port = 0;     ///< the COM port number; 0 when none is named (EXITINFO.BBS names none)
  int32_t handle = -1;  ///< the descriptor DOOR32.SYS names; -1 when none
  int32_t baud = 0;     ///< 0 when the file gives none
};

/// The source of an emulation the terminal itself answered.
inline constexpr const char* kTerminalAnswer = "the caller's terminal";
/// The source of the facts of local mode (node 0), which reads no drop file.
inline constexpr const char* kLocalMode = "local mode";

/// One fact of the caller and the file that said it.
template <typename T>
struct Said {
  T value{};
  /// The path of the file that gave the value (the drop file; the door's
  /// configuration file for a BBS or sysop name the drop file lacks),
  /// kTerminalAnswer for an emulation the terminal answered, or kLocalMode;
  /// empty when nothing said it (the value is then the type's default).
  std::string from;

  bool known() const { return !from.empty(); }
  void Set(T v, const std::string& source) {
    value = std::move(v);
    from = source;
  }
};

/// The caller as every drop file describes them, the same whatever file
/// the BBS wrote (DoorContext::caller). Strings are trimmed of blanks; a
/// password is never held.
struct Caller {
  Said<std::string> name;   ///< real name
  Said<std::string> alias;  ///< handle, where the file has one
  Said<std::string> location;
  Said<int32_t> security_level;
  Said<int32_t> minutes_left;
  /// The drop file's word first; a RIPscrip answer from the terminal then
  /// makes it kRipscrip (BBSes write ANSI for callers they know speak it).
  /// Unsaid (kAscii) when neither told.
  Said<Emulation> emulation;
  Said<int32_t> node;
  Said<std::string> bbs_name;
  Said<std::string> sysop_name;
  Said<CallerLine> line;
  /// The BBS software as the file names it (DOOR32.SYS's line 4).
  Said<std::string> software;
  BbsSoftware written_by = BbsSoftware::kUnknown;
};

/// "ASCII", "ANSI", "RIPscrip".
const char* EmulationName(Emulation e);

}  // namespace tapdek
