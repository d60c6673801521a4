#include "kit/connection/port_and_exit.h"

#include <cstdint>
#include <string>

#include "comm/fossil_driver.h"
#include "kit/connection/port_and_exit_internal.h"
#include "kit/connection/startup.h"
#include "kit/connection/startup_internal.h"
#include "kit/door_end.h"
#include "kit/termio/output.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

// A line that never drains must not hold the door, and the node, forever.
constexpr int kMaxUnloadSeconds = 120;

constexpr char kStoppedReading[] = "caller stopped reading";
constexpr char kStoppedReadingShutdown[] = "Shutting door down: caller stopped reading...";

void WaitOneSecond(DoorContext& ctx) {
  const int64_t deadline = ctx.clock.MonotonicMs() + 1000;
  for (int64_t left = 1000; left > 0; left = deadline - ctx.clock.MonotonicMs()) ctx.Wait(static_cast<int>(left));
}

// A door that goes on using the kit after DoorExitAndReturn finds the line
// closed, which reads as a lost carrier: the call ends as it had ended, with
// its code and its ending kept.
void EndedAlready(const DoorContext& ctx) {
  if (ctx.call.ended) throw DoorEnd{ctx.call.exit_code, ctx.call.failure};
}

PortSettings PortOf(const DoorState& s) {
  return PortSettings{.port = s.ComPort,
                      .data_bits = s.DataBits,
                      .parity = static_cast<Parity>(s.Parity),
                      .stop_bits = s.StopBits,
                      .speed = s.PortSpeed,
                      .flow = static_cast<Flow>(s.FlowControl),
                      .use_fossil = s.UseFossil != 0};
}

// The driver's reason, with what chose the line, for standard error.
Error LineFailure(DoorContext& ctx) {
  Error failure = ctx.comm.driver().last_error();
  const std::string& why = ctx.call.line.why;
  if (!why.empty()) failure.failure += " (" + why + ")";
  return failure;
}

}  // namespace

void DoorOpenPort(DoorContext& ctx) {
  DoorState& s = ctx.s;
  if (s.ComPort == 0) {
    int word = 0;
    ctx.comm.CommOpen(PortSettings{}, word);
    return;
  }
  if (s.UseFossil == 0) {
    int irq = s.ComIrq;
    ctx.comm.CommOpen(PortOf(s), irq);
    s.ComIrq = static_cast<int16_t>(irq);
    // The sysop's screen shows it as the lost carrier it then is; the exit
    // code and standard error say what was wrong.
    if (ctx.comm.line() == nullptr) ctx.call.failure = LineFailure(ctx);
    return;
  }
  int word = 0;
  ctx.comm.CommOpen(PortOf(s), word);
  if ((word & 0xFFFF) == FossilDriver::kSignature) return;
  ctx.call.failure = ctx.comm.line() == nullptr
                         ? LineFailure(ctx)
                         : Error{ErrorKind::kBadValue, "",
                                 "port speed " + std::to_string(s.PortSpeed) +
                                     " of the node record is not one a FOSSIL driver takes (300 to 38400)"};
  LocalBell(ctx);
  LocalWrite(ctx, "Fossil is not installed properly...");
  LocalPause(ctx, TicksToMs(73));
  DoorExit(ctx, 0);
}

void DoorExitAndReturn(DoorContext& ctx, int message, int exit_code) {
  EndedAlready(ctx);
  DoorLocate(ctx, 13, 1);
  if (ctx.s.BbsName.empty()) ctx.s.BbsName = "DOS";
  std::string text;
  if (message != 0) {
    text = ctx.s.AnsiOn == 1 ? "\x1b[1;37;40m Returning you to " : " Returning you to ";
    text += ctx.s.BbsName + "... ";
  }
  // A carrier that drops inside DoorPrint or DoorDelay below starts DoorExit
  // anew through DoorCarrierLost; that inner run throws, and this one never
  // resumes. The carrier is looked at once: one that drops after the look
  // is noticed by the delay, so that the sysop is always told.
  const bool lost = ctx.comm.CommCarrierLost();
  // A caller who stopped reading is given up as a lost carrier is, but the
  // sysop must be able to tell it from a hang-up.
  const bool stopped = lost && ctx.comm.CommCallerStoppedReading();
  if (!lost) {
    DoorPrint(ctx, text, 0);
  } else {
    LocalWrite(ctx, stopped ? kStoppedReadingShutdown : "Shutting door down after lost carrier...");
  }
  DoorLocate(ctx, 1, 1);
  if (!lost) {
    DoorDelay(ctx, 2);
  } else if (ctx.s.ComPort != 0) {
    ctx.call.ending = stopped ? kStoppedReading : "lost carrier";
  }
  if (ctx.s.ComPort != 0) ctx.comm.CommClose();
  if (ctx.s.UseFossil == 1) FossilRelease(ctx);
  BreakGuard(ctx, 0);
  LocalWrite(ctx, "\x1b[0m");
  CallFacts& call = ctx.call;
  call.ended = true;
  call.exit_code = call.failure ? kFatalExitCode : exit_code;
}

void DoorExit(DoorContext& ctx, int message, int exit_code) {
  DoorExitAndReturn(ctx, message, exit_code);
  throw DoorEnd{ctx.call.exit_code, ctx.call.failure};
}

void DoorExit(DoorContext& ctx, ExitMessage message, int exit_code) {
  DoorExit(ctx, static_cast<int>(message), exit_code);
}

void DoorExitAndReturn(DoorContext& ctx, ExitMessage message, int exit_code) {
  DoorExitAndReturn(ctx, static_cast<int>(message), exit_code);
}

void DoorCarrierLost(DoorContext& ctx) {
  EndedAlready(ctx);
  LocalClearScreen(ctx);
  LocalTextColor(ctx, 27, 0);
  const bool stopped = ctx.comm.CommCallerStoppedReading();
  LocalWriteLine(ctx, stopped ? "The caller stopped reading." : "Loss of Carrier has been detected.");
  ctx.call.ending = stopped ? kStoppedReading : "lost carrier";
  DoorExit(ctx, 0);
}

void FossilRelease(DoorContext& ctx) {
  if (ctx.s.ComPort == 0) return;
  FossilDriver& driver = ctx.comm.driver();
  const int port = ctx.s.ComPort - 1;
  for (int round = 0; round < kMaxUnloadSeconds; ++round) {
    // A line already released holds nothing more the door could send.
    if (driver.line() == nullptr || (driver.Status(port) & FossilDriver::kTxEmpty) != 0) break;
    LocalWriteLine(ctx, std::string("UNLOADING BUFFER STATUS% =") + "0" + " hex");
    WaitOneSecond(ctx);
  }
  driver.Deinit(port);
  LocalWriteLine(ctx, "FOSSIL RELEASED");
}

}  // namespace tapdek
