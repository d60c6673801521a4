#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "comm/fossil_driver.h"

namespace tapdek {

/// The speeds a FOSSIL driver is set to (300 to 38400); CommOpen with
/// use_fossil answers 0 for any other but 0, which leaves the speed alone.
bool FossilTakesSpeed(int32_t speed);

/// A line's parity, as the drop files number it.
enum class Parity : int { kNone = 0, kOdd = 1, kEven = 2 };
/// A line's flow control, as the node record's speed chooses it.
enum class Flow : int { kNone = 0, kXonXoff = 1, kRtsCts = 2, kBoth = 3 };

/// What CommOpen opens and how.
struct PortSettings {
  /// The COM port, 1-based; 0 opens nothing (a local caller).
  int port = 0;
  int data_bits = 8;
  Parity parity = Parity::kNone;
  int stop_bits = 1;
  /// Bits a second; 0 leaves the line's speed as it is.
  int32_t speed = 0;
  Flow flow = Flow::kNone;
  /// Through the FOSSIL driver, which must answer, or on the line directly.
  bool use_fossil = false;
};

/// The communications operations through which all traffic with the
/// caller passes, on the FOSSIL driver or, driverless, on the line directly.
class Comm {
 public:
  explicit Comm(LineOpener& opener) : driver_(opener) {}

  /// Port 0 opens nothing. With use_fossil set, `word` receives the driver's
  /// answer (0x1954 when present; 0 for a speed it does not take). Without it
  /// `word` carries the interrupt line in (0: the port's usual one).
  void CommOpen(const PortSettings& settings, int& word);
  void CommClose();
  /// Drops the rest once the carrier is known gone. The text joins the
  /// line's queue, which goes out before the door next waits or reads
  /// through the kit; a door about to block on its own (a program it runs, a
  /// sleep of its own) hands it over first with CommFlush.
  void CommSend(std::string_view text);
  /// Hands the line's queue to the kernel now (FOSSIL 08h); nothing without
  /// a port.
  void CommFlush();
  /// True when the carrier is absent; false when present or no port.
  bool CommCarrierLost();
  /// CommCarrierLost from what the line already knows (a failed write, an
  /// end of file, SIGHUP), asking the kernel nothing where a look would cost
  /// a system call: for the looks after a send, which only queues.
  bool CommCarrierKnownLost();
  /// True when the carrier is absent because the caller stopped reading
  /// (a send stalled), not because the caller hung up.
  bool CommCallerStoppedReading();
  /// True when a received byte waits; false without carrier or port.
  bool CommCharWaiting();
  /// The next received byte 0..255, or -1 when none waits (or no port).
  int CommReadChar();
  void CommPurgeInput();

  FossilDriver& driver() { return driver_; }
  /// The open line, or null (local mode, closed, or a line that failed).
  Line* line() { return port_ ? driver_.line() : nullptr; }
  int port() const { return port_; }

 private:
  FossilDriver driver_;
  int port_ = 0;
};

}  // namespace tapdek
