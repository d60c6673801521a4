#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/line.h"
#include "platform/line_opener.h"

namespace tapdek {

/// The FOSSIL functions the kit calls, over the door's lines. Port index is
/// the COM number minus 1. One port at a time is open.
class FossilDriver {
 public:
  static constexpr uint16_t kSignature = 0x1954;
  /// Function 03h status bits.
  static constexpr uint16_t kDataReady = 0x0100;    ///< AH bit 0
  static constexpr uint16_t kTxHoldEmpty = 0x2000;  ///< AH bit 5
  static constexpr uint16_t kTxEmpty = 0x4000;      ///< AH bit 6
  static constexpr uint16_t kCarrier = 0x0080;      ///< AL bit 7
  static constexpr uint16_t kAlwaysSet = 0x0008;    ///< AL bit 3, set by every FOSSIL

  explicit FossilDriver(LineOpener& opener) : opener_(opener) {}

  /// The line the start-up chose for the call, which stands for every port;
  /// empty means each port's own line (the opener's LineForPort).
  void UseLine(std::string line_name) { chosen_ = std::move(line_name); }

  /// 04h: initialise. 0x1954 when the port's line could be opened, else 0
  /// (the reason is kept in last_error()).
  uint16_t Init(int port_index);
  /// The carrier bit of 03h alone, without the other status work.
  bool Carrier(int port_index);
  /// Carrier as far as the line knows it without a system call (Line::CarrierKnown).
  bool CarrierKnown(int port_index);
  /// 03h's data-ready bit under carrier, without the transmit bits: one look
  /// at the line instead of three.
  bool DataReady(int port_index);
  /// 00h: set speed, parity, data and stop bits.
  void SetParams(int port_index, const LineSettings& settings);
  /// 0Fh: flow control; mask bits 01h XON/XOFF out, 02h CTS/RTS, 08h XON/XOFF in.
  void SetFlow(int port_index, int mask);
  /// 01h: transmit with wait: the bytes join the line's queue. False once
  /// the carrier is known gone.
  bool Transmit(int port_index, std::string_view bytes);
  /// 08h: hands what was transmitted to the line now (waiting for room as a
  /// send does); false once the carrier is gone.
  bool FlushOutput(int port_index);
  /// 02h: the next received byte, or -1.
  int Receive(int port_index);
  /// 03h: line and modem status word. A port that is not open reports an
  /// empty transmitter and no carrier.
  uint16_t Status(int port_index);
  /// 0Ah: purge the input buffer.
  void PurgeInput(int port_index);
  /// 05h: deinitialise; the line is put back and closed. Harmless when closed.
  /// The closed line object lives on until the next open or the driver's end.
  void Deinit(int port_index);

  /// Opens the port's line without the driver check (driverless mode). A
  /// line that cannot be opened leaves a port without carrier.
  void OpenDirect(int port_index, const LineSettings& settings);

  /// The open line, or null.
  Line* line() { return port_ >= 0 ? line_.get() : nullptr; }
  /// Why the last open failed.
  const Error& last_error() const { return error_; }

 private:
  bool Opened(int port_index) const { return line_ && port_ >= 0 && port_index == port_; }
  std::string LineFor(int port_index);
  /// Opens the port's line in place of any other; false (the reason kept in
  /// error_) when it cannot be opened.
  bool OpenLine(int port_index, const LineSettings& settings);

  LineOpener& opener_;
  std::string chosen_;
  std::unique_ptr<Line> line_;
  int port_ = -1;
  LineSettings settings_;
  Error error_;
};

}  // namespace tapdek
