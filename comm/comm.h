#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "comm/fossil_driver.h"

namespace tapdek {

/// The speeds a FOSSIL driver is set to (300 to 38400); CommOpen with
/// use_fossil answers 0 for any other but 0, which leaves the speed alone.
bool FossilTakesSpeed(int32_t speed);

/// The communications operations through which all traffic with the
/// caller passes, on the FOSSIL driver or, driverless, on the line directly.
class Comm {
 public:
  explicit Comm(LineOpener& opener) : driver_(opener) {}

  /// Port 0 opens nothing. With use_fossil set, `word` receives the driver's
  /// answer (0x1954 when present; 0 for a speed it does not take). Without it
  /// `word` carries the interrupt line in (0: the port's usual one).
  void CommOpen(int port, int& word, int data_bits, int parity, int stop_bits, int32_t speed, int flow,
                int use_fossil);
  void CommClose();
  /// Drops the rest once the carrier is known gone. The text joins the
  /// line's queue, which goes out before the door next waits or reads
  /// through the kit; a door about to block on its own (a program it runs, a
  /// sleep of its own) hands it over first with CommFlush.
  void CommSend(std::string_view text);
  /// Hands the line's queue to the kernel now (FOSSIL 08h); nothing without
  /// a port.
  void CommFlush();
  /// Nonzero (0x80) when the carrier is absent; 0 when present or no port.
  int CommCarrierLost();
  /// CommCarrierLost from what the line already knows (a failed write, an
  /// end of file, SIGHUP), asking the kernel nothing where a look would cost
  /// a system call: for the looks after a send, which only queues.
  int CommCarrierKnownLost();
  /// True when the carrier is absent because the caller stopped reading
  /// (a send stalled), not because the caller hung up.
  bool CommCallerStoppedReading();
  /// Nonzero when a received byte waits; 0 without carrier or port.
  int CommCharWaiting();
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
