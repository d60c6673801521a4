#pragma once

#include <cstdint>
#include <string_view>

namespace tapdek {

/// How a serial line is to be programmed. Lines that are not serial ports
/// (stdio, sockets) ignore all of it.
struct LineSettings {
  int32_t speed = 0;  ///< bits per second; 0 leaves the speed as it is
  int data_bits = 8;  ///< 7 or 8
  int parity = 0;     ///< 0 none, 1 odd, 2 even
  int stop_bits = 1;  ///< 1 or 2
  int flow = 0;       ///< 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
};

/// The caller's connection: a tty, stdio, an inherited descriptor or a socket.
/// Every call is non-blocking except Flush (and the calls that flush), which
/// blocks until the queued bytes are handed to the kernel or the carrier is
/// found gone.
class Line {
 public:
  virtual ~Line() = default;

  virtual void Configure(const LineSettings& settings) { (void)settings; }

  /// Queues the bytes to go out in order, as a FOSSIL's transmit buffer
  /// does. Once the carrier is known gone nothing is queued and false is
  /// returned. A line that queues hands its queue to the kernel in Flush
  /// (which the waiter calls before it waits), before it is read or asked
  /// whether its output is empty, on Close, and whenever the queue grows past
  /// a few kilobytes; not when its input is purged.
  virtual bool Send(std::string_view bytes) = 0;

  /// Hands every queued byte to the kernel; once the carrier is gone the
  /// rest is dropped and false is returned.
  virtual bool Flush() { return CarrierDetect(); }

  /// True while the caller is connected (DCD on a tty; no end of file, hang-up
  /// or failed write on a stream; no SIGHUP).
  virtual bool CarrierDetect() = 0;

  /// CarrierDetect without asking the kernel where a look costs a system
  /// call: false once a hang-up, an end of file, a failed write or SIGHUP
  /// has been seen. For the looks between sends, which cannot block: a
  /// hang-up since shows at the next flush, read or wait, which look for
  /// real. A line that cannot tell without asking (DCD) asks.
  virtual bool CarrierKnown() { return CarrierDetect(); }

  /// True when a received byte waits. Never blocks.
  virtual bool ByteWaiting() = 0;

  /// The next received byte 0..255, or -1 when none waits. Never blocks.
  virtual int ReadByte() = 0;

  /// Discards every received, unread byte.
  virtual void PurgeInput() = 0;

  /// True when nothing the door sent is still waiting to go out.
  virtual bool OutputEmpty() = 0;

  /// Puts the line back as it was found and releases it. Idempotent.
  virtual void Close() = 0;

  /// Takes whatever the kernel holds for this line into the line's own
  /// (bounded) buffer, so that its descriptor polls readable again only when
  /// new bytes arrive. The waiter calls it before it blocks. True when it
  /// took anything new (bytes, or the news that the caller is gone): input
  /// that came after the waiting loop last looked, which must end the wait.
  virtual bool Absorb() { return false; }

  /// Absorb's news without taking anything from the kernel: a loss the line
  /// knows of (SIGHUP, or one a look found) that the loop has not seen. For
  /// a sleep, which takes no input and whose ppoll reports a hang-up.
  virtual bool AbsorbKnown() { return Absorb(); }
  /// True when the carrier was given up because the caller stopped taking
  /// the door's output (a send stalled for a minute), not because the caller
  /// hung up: the sysop is told which.
  virtual bool StoppedReading() const { return false; }

  /// Descriptor that becomes readable when input (or a hang-up) arrives, or -1.
  virtual int PollFd() const { return -1; }
};

}  // namespace tapdek
