// rip-caller: calls a door over telnet on 127.0.0.1 the way a RIPscrip
// terminal does (it answers the RIPscrip query), then shows what the caller
// got: a picture of the caller's screen and how long each step took.
//
//   rip-caller PORT SCREEN.png [--timeout-ms=N]

#include <arpa/inet.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/posix/file_writer.h"
#include "render/png_writer.h"
#include "render/rip_renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kUsage[] = "usage: rip-caller PORT SCREEN.png [--timeout-ms=N]\n";
constexpr std::string_view kRipQuery = "\x1b[0!";
// What a RIPscrip 1.54 terminal answers to the query.
constexpr std::string_view kRipReply = "RIPSCRIP015400";
constexpr std::string_view kSceneEnd = "|#|#|#";
constexpr int kDefaultTimeoutMs = 30'000;

// The options a terminal program takes from a BBS: binary both ways, the
// host's echo, no go-ahead. Everything else is refused.
const telnet_telopt_t kTelopts[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

struct Call {
  int fd = -1;
  std::string data;
  bool write_failed = false;
};

void WriteAll(Call& call, const char* bytes, size_t size) {
  while (size > 0 && !call.write_failed) {
    const ssize_t n = ::send(call.fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      call.write_failed = true;
      return;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void OnTelnet(telnet_t*, telnet_event_t* ev, void* user) {
  Call& call = *static_cast<Call*>(user);
  if (ev->type == TELNET_EV_DATA) {
    call.data.append(ev->data.buffer, ev->data.size);
  } else if (ev->type == TELNET_EV_SEND) {
    WriteAll(call, ev->data.buffer, ev->data.size);
  }
}

bool ParseInt(const char* text, int max, int& value) {
  value = 0;
  if (*text == '\0') return false;
  for (; *text; ++text) {
    if (*text < '0' || *text > '9') return false;
    value = value * 10 + (*text - '0');
    if (value > max) return false;
  }
  return true;
}

std::string Ms(Clock::time_point from, Clock::time_point to) {
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count()) + " ms";
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0, timeout_ms = kDefaultTimeoutMs;
  if (argc < 3 || argc > 4 || !ParseInt(argv[1], 65535, port) || port == 0 ||
      (argc == 4 && (std::strncmp(argv[3], "--timeout-ms=", 13) != 0 ||
                     !ParseInt(argv[3] + 13, 3'600'000, timeout_ms)))) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string png_path = argv[2];

  Call call;
  call.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const Clock::time_point start = Clock::now();
  if (call.fd < 0 || ::connect(call.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::fprintf(stderr, "rip-caller: cannot call 127.0.0.1:%d: %s\n", port, std::strerror(errno));
    return 1;
  }
  telnet_t* telnet = telnet_init(kTelopts, OnTelnet, 0, &call);
  Clock::time_point query_at{}, scene_at{}, end_at{};
  bool answered = false, scene = false, ended = false;
  // The scene's end is looked for after the query only: the door's clearing
  // of the screen ends its own RIPscrip the same way.
  size_t scene_from = std::string::npos;
  const Clock::time_point deadline = start + std::chrono::milliseconds(timeout_ms);
  while (!ended && !call.write_failed) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{call.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buf[4096];
    const ssize_t n = ::recv(call.fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      end_at = Clock::now();
      break;
    }
    telnet_recv(telnet, buf, static_cast<size_t>(n));
    if (const size_t q = call.data.find(kRipQuery); !answered && q != std::string::npos) {
      answered = true;
      scene_from = q + kRipQuery.size();
      query_at = Clock::now();
      telnet_send(telnet, kRipReply.data(), kRipReply.size());
    }
    if (!scene && answered && call.data.find(kSceneEnd, scene_from) != std::string::npos) {
      scene = true;
      scene_at = Clock::now();
    }
  }
  telnet_free(telnet);
  ::close(call.fd);

  const tapdek::render::RenderResult screen = tapdek::render::RenderRip(call.data);
  const std::string png = tapdek::render::EncodePng(screen.image);
  std::string error = png.empty() ? "the PNG library failed" : "";
  if (png.empty() || !tapdek::WriteWholeFile(png_path, png, error)) {
    std::fprintf(stderr, "rip-caller: cannot write %s: %s\n", png_path.c_str(), error.c_str());
    return 1;
  }
  std::printf("rip-caller: called 127.0.0.1:%d as a RIPscrip terminal; %zu bytes received\n", port,
              call.data.size());
  if (answered) {
    std::printf("  RIPscrip query after %s, answered %s\n", Ms(start, query_at).c_str(),
                std::string(kRipReply).c_str());
  } else {
    std::printf("  no RIPscrip query came\n");
  }
  std::printf("  scene %s\n", scene ? ("complete after " + Ms(start, scene_at)).c_str() : "never completed");
  std::printf("  call %s\n",
              ended ? ("ended after " + Ms(start, end_at)).c_str()
                    : ("still open after " + std::to_string(timeout_ms) + " ms: given up").c_str());
  std::printf("  keys drawn: %zu (commands of other kinds skipped: %d)\n", screen.buttons.size(),
              screen.skipped_count());
  std::printf("  the caller's screen: %s\n", png_path.c_str());
  return answered && scene && ended ? 0 : 1;
}
