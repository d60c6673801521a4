#include "platform/posix/telnet_line.h"

#include <errno.h>
#include <fcntl.h>
#include <libtelnet.h>

#include <cstring>

#include "platform/posix/fd_line.h"
#include "platform/pure/taken_input.h"

namespace tapdek {
namespace {

// What the door agrees to. Everything else the caller asks for or offers is
// refused by libtelnet (WONT / DONT).
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},  // code page 437 passes whole
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},  // the door echoes itself
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},     // no line-at-a-time mode
    {-1, 0, 0},
};

struct TelnetFree {
  void operator()(telnet_t* t) const { telnet_free(t); }
};

// The socket's bytes go through libtelnet; only the caller's data reaches the
// kit, and the protocol's answers go back on the same socket.
class TelnetLine : public Line {
 public:
  explicit TelnetLine(int fd) : raw_(fd, fd, /*owned=*/true) {
    telnet_.reset(telnet_init(kOptions, &TelnetLine::OnEvent, 0, this));
  }
  ~TelnetLine() override { Close(); }

  bool Start(TelnetOpening opening, std::string& error) {
    if (!telnet_) {
      error = "out of memory for the telnet state";
      return false;
    }
    if (opening == TelnetOpening::kAnswerOnly) return true;
    telnet_negotiate(telnet_.get(), TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_.get(), TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(telnet_.get(), TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_.get(), TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(telnet_.get(), TELNET_DO, TELNET_TELOPT_SGA);
    // The offers go out with the door's first output. A caller already gone
    // shows as a lost carrier, not as a line that cannot be opened.
    Queue();
    return true;
  }

  bool Send(std::string_view bytes) override {
    if (Lost()) return false;  // known gone: the door's looks ask the kernel
    telnet_send(telnet_.get(), bytes.data(), bytes.size());
    return Queue();
  }

  bool Flush() override { return Queue() && raw_.Flush() && !failed_; }

  bool CarrierDetect() override { return !closed_ && !failed_ && raw_.CarrierDetect(); }
  bool CarrierKnown() override { return !closed_ && !failed_ && raw_.CarrierKnown(); }

  bool StoppedReading() const override { return raw_.StoppedReading(); }

  bool ByteWaiting() override {
    Flush();  // a door that looks for an answer has shown the question
    const bool news = Take();  // before the look at the loss it may find
    input_.Shown(news, Lost());
    return !input_.empty();
  }

  int ReadByte() override {
    Flush();
    // What is decoded is handed out without a system call a byte.
    if (input_.empty() && Take()) input_.Unseen();
    return input_.Pop();
  }

  void PurgeInput() override {
    const bool news = Take();  // before the look at the loss it may find
    input_.Shown(news, Lost());
    input_.Clear();
  }

  bool OutputEmpty() override {
    Queue();
    return raw_.OutputEmpty();
  }

  void Close() override {
    if (closed_) return;
    Queue();
    closed_ = true;
    raw_.Close();
    telnet_.reset();
    input_.Clear();
    out_.clear();
  }

  bool Absorb() override {
    return input_.Report(Take());
  }

  int PollFd() const override { return closed_ || failed_ ? -1 : raw_.PollFd(); }

 private:
  static void OnEvent(telnet_t*, telnet_event_t* event, void* user_data) {
    auto* self = static_cast<TelnetLine*>(user_data);
    switch (event->type) {
      case TELNET_EV_DATA:
        self->Received(event->data.buffer, event->data.size);
        break;
      case TELNET_EV_SEND:
        self->out_.append(event->data.buffer, event->data.size);
        break;
      case TELNET_EV_ERROR:
        // libtelnet cannot go on with this stream.
        self->failed_ = true;
        break;
      case TELNET_EV_COMPRESS:
        // libtelnet inflates a stream the caller starts compressing even
        // though the door never offered that: a peer that does is no caller
        // to trust (its input could cost a thousand times its bytes), and
        // the call ends as on a broken stream.
        if (event->compress.state) self->failed_ = true;
        break;
      default:
        // Commands, option changes, subnegotiations and warnings are the
        // protocol's business, not the caller's input.
        break;
    }
  }

  // Clients end a line with CR NUL or CR LF (as the protocol asks outside
  // binary mode, and many do inside it too); the kit expects the CR alone.
  void Received(const char* data, size_t size) {
    if (failed_) return;
    for (size_t i = 0; i < size; ++i) {
      const char c = data[i];
      if (after_cr_ && (c == '\0' || c == '\n')) {
        after_cr_ = false;
        continue;
      }
      after_cr_ = c == '\r';
      input_.Keep(&c, 1);
    }
  }

  // Decodes what the socket holds (and what a carrier look took from it
  // without decoding); true when that brought bytes or the loss.
  bool Take() {
    if (closed_) return false;
    const bool was_lost = Lost();
    bool took = raw_.Absorb();
    char chunk[4096];
    size_t n;
    while ((n = raw_.TakeBuffered(chunk, sizeof chunk)) > 0) telnet_recv(telnet_.get(), chunk, n);
    // Answers to the caller's negotiation go at once, as far as the socket
    // takes them without waiting (the waiter may hold the ending signals
    // here): the door may be about to wait for the caller, who may be
    // waiting for them. The rest goes with the next flush.
    if (!out_.empty() && Queue()) raw_.FlushWhatFits();
    return took || (!was_lost && Lost());
  }

  bool Lost() const { return closed_ || failed_ || raw_.PollFd() < 0; }

  // Hands what libtelnet encoded to the socket's queue.
  bool Queue() {
    if (out_.empty()) return !failed_;
    std::string bytes;
    bytes.swap(out_);
    return raw_.Send(bytes) && !failed_;
  }

  FdLine raw_;
  std::unique_ptr<telnet_t, TelnetFree> telnet_;
  TakenInput input_;
  std::string out_;  // encoded bytes not yet handed to the socket
  bool after_cr_ = false;
  bool failed_ = false;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<Line> OpenTelnetFd(int fd, TelnetOpening opening, Error& error) {
  const std::string name = std::string("COM line ") +
                           (opening == TelnetOpening::kOffer ? "telnet-fd:" : "telnet-answer-fd:") +
                           std::to_string(fd);
  if (fd < 0 || fcntl(fd, F_GETFD) == -1) {
    error = ErrnoError(name, fd < 0 ? EBADF : errno);
    return nullptr;
  }
  // Only the door holds it from here: a program the sysop starts from the
  // door must not keep the caller's connection open.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  auto line = std::make_unique<TelnetLine>(fd);
  std::string why;
  if (!line->Start(opening, why)) {
    error = {ErrorKind::kSystem, name, why};
    return nullptr;
  }
  return line;
}

std::unique_ptr<Line> OpenTelnetFd(int fd, Error& error) { return OpenTelnetFd(fd, TelnetOpening::kOffer, error); }

}  // namespace tapdek
