#include "comm/comm.h"

namespace tapdek {

bool FossilTakesSpeed(int32_t speed) {
  switch (speed) {
    case 300:
    case 1200:
    case 2400:
    case 4800:
    case 9600:
    case 19200:
    case 38400:
      return true;
    default:
      return false;
  }
}

namespace {

int FlowMask(int flow) {
  switch (flow) {
    case 1:
      return 0x09;
    case 2:
      return 0x02;
    case 3:
      return 0x0B;
    default:
      return 0x00;
  }
}

}  // namespace

void Comm::CommOpen(const PortSettings& port_settings, int& word) {
  const int port = port_settings.port;
  const int32_t speed = port_settings.speed;
  const int flow = static_cast<int>(port_settings.flow);
  port_ = port;
  if (port == 0) return;
  const int index = port - 1;
  const LineSettings settings{speed, port_settings.data_bits, static_cast<int>(port_settings.parity),
                              port_settings.stop_bits, flow};
  const bool use_fossil = port_settings.use_fossil;
  if (use_fossil) {
    word = driver_.Init(index);
    if (speed == 0) return;
    if (!FossilTakesSpeed(speed)) {
      word = 0;
      return;
    }
    driver_.SetParams(index, settings);
    driver_.SetFlow(index, FlowMask(flow));
    return;
  }
  // Driverless: `word` is the interrupt line, which a Linux line does not
  // need; it is neither used nor written back.
  driver_.OpenDirect(index, settings);
}

void Comm::CommClose() {
  if (port_ != 0) driver_.Deinit(port_ - 1);
}

void Comm::CommSend(std::string_view text) {
  if (port_ == 0 || text.empty()) return;
  // The line queues nothing once it knows the carrier gone; a send asks the
  // kernel nothing, so that a call's output costs a system call a wait, not
  // one a text. A hang-up since the last look shows at the door's next look
  // or wait, or when the queue goes out.
  driver_.Transmit(port_ - 1, text);
}

void Comm::CommFlush() {
  if (port_ != 0) driver_.FlushOutput(port_ - 1);
}

bool Comm::CommCarrierLost() {
  if (port_ == 0) return false;
  return !driver_.Carrier(port_ - 1);
}

bool Comm::CommCarrierKnownLost() {
  if (port_ == 0) return false;
  return !driver_.CarrierKnown(port_ - 1);
}

bool Comm::CommCallerStoppedReading() {
  Line* open = line();
  return open != nullptr && open->StoppedReading();
}

bool Comm::CommCharWaiting() {
  if (port_ == 0) return false;
  return driver_.DataReady(port_ - 1);
}

int Comm::CommReadChar() {
  if (port_ == 0) return -1;
  return driver_.Receive(port_ - 1);
}

void Comm::CommPurgeInput() {
  if (port_ != 0) driver_.PurgeInput(port_ - 1);
}

}  // namespace tapdek
