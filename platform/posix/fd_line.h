#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/line.h"
#include "platform/pure/taken_input.h"

namespace tapdek {

/// What a line over file descriptors has in common: input taken into a
/// bounded buffer, writes that wait for room but give up on a stalled peer,
/// and a carrier that ends with end of file, EIO, a hang-up, a failed write
/// or SIGHUP.
class FdLine : public Line {
 public:
  /// Input beyond this many unread bytes is dropped.
  static constexpr size_t kInputCap = TakenInput::kCap;
  /// A send that makes no progress for this long gives the caller up (as
  /// stopped reading, StoppedReading).
  static constexpr int kSendStallMs = 60'000;
  /// Queued output past this many bytes goes out without waiting for the
  /// door to wait.
  static constexpr size_t kSendQueue = 16 * 1024;
  /// What the queue holds from the first send on without growing: a
  /// screenful of text (80 x 25) with its colour changes, or a RIPscrip
  /// scene.
  static constexpr size_t kSendReserve = 3 * 1024;

  /// The line uses read_fd and write_fd (they may be the same); `owned`
  /// descriptors are closed by Close.
  FdLine(int read_fd, int write_fd, bool owned);
  ~FdLine() override;
  FdLine(const FdLine&) = delete;
  FdLine& operator=(const FdLine&) = delete;

  bool Send(std::string_view bytes) override;
  bool Flush() override;
  /// Hands over what the kernel takes at once and keeps the rest queued:
  /// for a write made inside a look at the line (an answer the caller's
  /// telnet asked for), which must not wait.
  bool FlushWhatFits();
  bool CarrierDetect() override;
  bool CarrierKnown() override;
  bool AbsorbKnown() override;
  bool ByteWaiting() override;
  int ReadByte() override;
  void PurgeInput() override;
  bool OutputEmpty() override;
  void Close() override;
  bool Absorb() override;
  bool StoppedReading() const override { return stalled_; }
  /// How long a send may make no progress (kSendStallMs unless changed).
  void SetSendStallMs(int ms) { stall_ms_ = ms; }
  /// -1 once the caller is gone: a hung-up descriptor would poll readable
  /// for ever.
  int PollFd() const override { return gone() ? -1 : read_fd_; }
  /// Why the read (or write) descriptor could not be looked at when the
  /// line was made (an errno: EBADF for one not open), or 0.
  int DescriptorError(bool write_side) const { return (write_side ? write_id_ : read_id_).error; }

  /// Moves up to `max` bytes already taken from the descriptor into `out`,
  /// without reading it again; for a line that decodes this one's bytes.
  size_t TakeBuffered(char* out, size_t max);

  /// Saves the mode of each descriptor that is a terminal and puts it in raw
  /// mode (8 bits, no echo, no line editing, no signal keys, no output
  /// translation, reads that never wait); Close puts it back.
  void MakeTerminalsRaw();

 protected:
  /// Called by Close before the modes are put back, while the descriptors
  /// are still open.
  virtual void BeforeRestore() {}
  /// Saves fd's mode (once) so that Close puts it back, with the control
  /// flags `cflag_off` cleared; false when fd is not a terminal.
  bool SaveMode(int fd, tcflag_t cflag_off = 0);
  bool gone() const { return gone_ || closed_; }
  /// Callers may fold a loss into another answer (no byte waiting), so it is
  /// news for the next wait too.
  void MarkGone() {
    gone_ = true;
    input_.Unseen();
  }
  int read_fd() const { return read_fd_; }
  int write_fd() const { return write_fd_; }

 private:
  // Reads what the kernel holds into input_; true when it took bytes or found
  // the caller gone. A read short of its buffer ends it, unless `to_the_end`
  // (a look at the carrier), which reads on to find a caller gone after
  // their last bytes.
  bool Take(bool to_the_end = false);
  ssize_t ReadAndDrop();
  bool HandOver(bool wait_for_room);
  void Remember(int fd, const termios& mode);
  // What one fstat tells of a descriptor, kept from the start so that each
  // is looked at once a call.
  struct FileId {
    bool known = false;
    bool socket = false;
    dev_t dev = 0;
    ino_t ino = 0;
    int error = 0;  // errno of the fstat that failed
  };
  static FileId Identify(int fd);
  struct SavedMode {
    int fd;
    termios mode;
  };
  int read_fd_;
  int write_fd_;
  bool owned_;
  FileId read_id_;
  FileId write_id_;
  bool read_is_socket_ = false;
  bool write_is_socket_ = false;
  bool gone_ = false;
  bool closed_ = false;
  // The write descriptor's status flags before the first send made it
  // non-blocking (-1: left as found).
  bool nonblocking_set_ = false;
  int saved_flags_ = -1;
  TakenInput input_;
  // Sent by the door, not yet handed to the kernel.
  std::string output_;
  // A flush was cut short for a door asked to end: nothing more is sent.
  bool cut_ = false;
  // The carrier was given up on a send that made no progress.
  bool stalled_ = false;
  int stall_ms_ = kSendStallMs;
  SavedMode saved_[2] = {};
  int saved_count_ = 0;
};

}  // namespace tapdek
