#include "comm/fossil_driver.h"

namespace tapdek {

std::string FossilDriver::LineFor(int port_index) {
  if (!chosen_.empty()) return chosen_;
  return opener_.LineForPort(port_index + 1);
}

bool FossilDriver::OpenLine(int port_index, const LineSettings& settings) {
  Deinit(port_);
  Error error;
  line_ = opener_.Open(LineFor(port_index), error);
  if (!line_) {
    error_ = error;
    port_ = -1;
    return false;
  }
  error_ = {};
  port_ = port_index;
  settings_ = settings;
  return true;
}

uint16_t FossilDriver::Init(int port_index) {
  if (Opened(port_index)) return kSignature;
  return OpenLine(port_index, LineSettings{}) ? kSignature : 0;
}

void FossilDriver::SetParams(int port_index, const LineSettings& settings) {
  if (!Opened(port_index)) return;
  const int flow = settings_.flow;
  settings_ = settings;
  settings_.flow = flow;
  line_->Configure(settings_);
}

void FossilDriver::SetFlow(int port_index, int mask) {
  if (!Opened(port_index)) return;
  // Either XON/XOFF bit (output 01h, input 08h) turns software flow on.
  settings_.flow = ((mask & 0x09) ? 1 : 0) | ((mask & 0x02) ? 2 : 0);
  line_->Configure(settings_);
}

bool FossilDriver::Transmit(int port_index, std::string_view bytes) {
  if (!Opened(port_index)) return false;
  return line_->Send(bytes);
}

bool FossilDriver::FlushOutput(int port_index) { return Opened(port_index) && line_->Flush(); }

int FossilDriver::Receive(int port_index) {
  if (!Opened(port_index)) return -1;
  return line_->ReadByte();
}

bool FossilDriver::Carrier(int port_index) { return Opened(port_index) && line_->CarrierDetect(); }

bool FossilDriver::CarrierKnown(int port_index) { return Opened(port_index) && line_->CarrierKnown(); }

bool FossilDriver::DataReady(int port_index) {
  if (!Opened(port_index)) return false;
  // ByteWaiting has just asked the kernel, where an end of file shows.
  return line_->ByteWaiting() && line_->CarrierKnown();
}

uint16_t FossilDriver::Status(int port_index) {
  if (!Opened(port_index)) return kTxHoldEmpty | kTxEmpty | kAlwaysSet;
  uint16_t status = kAlwaysSet;
  // ByteWaiting first: it takes in what the kernel holds, which is also where
  // an end of file shows, so the carrier bit below is current.
  if (line_->ByteWaiting()) status |= kDataReady;
  if (line_->OutputEmpty()) status |= kTxHoldEmpty | kTxEmpty;
  if (line_->CarrierDetect()) status |= kCarrier;
  return status;
}

void FossilDriver::PurgeInput(int port_index) {
  if (Opened(port_index)) line_->PurgeInput();
}

void FossilDriver::Deinit(int port_index) {
  if (!Opened(port_index)) return;
  line_->Close();
  port_ = -1;
}

void FossilDriver::OpenDirect(int port_index, const LineSettings& settings) {
  if (OpenLine(port_index, settings)) line_->Configure(settings_);
}

}  // namespace tapdek
