#pragma once

#include <cstdint>
#include <string>

namespace tapdek {

/// The one record of the call, shared by every part of the kit. Numbers start
/// at 0 and strings empty (PadField, a constant, holds 20 NUL bytes);
/// integers are 16-bit and longs 32-bit as the fields' writers expect (the
/// drop-file numbers and the time arithmetic rely on it).
struct DoorState {
  std::string InputUpper;
  std::string InputText;
  int16_t RipCapable = 0;
  int16_t StopBits = 0;
  int16_t AnsiOn = 0;
  int16_t UseFossil = 0;
  int16_t FlowControl = 0;
  int16_t ComIrq = 0;
  int16_t TimeAllowed = 0;
  int16_t NodeNumber = 0;
  int16_t Parity = 0;
  int16_t ComPort = 0;
  int16_t SecurityLevel = 0;
  int16_t DataBits = 0;
  int32_t PortSpeed = 0;
  int32_t TimeLeftAtKey = 0;
  int32_t TimeLeft = 0;
  int32_t StartSeconds = 0;
  int32_t TimeUsed = 0;
  int32_t LastTimeLeft = 0;
  int32_t BaudRate = 0;
  const std::string PadField = std::string(20, '\0');
  std::string BbsName;
  std::string CrLf;
  std::string DropFileName;
  std::string LastColor;
  std::string SysopName;
  std::string UserName;
  std::string DoorName;
  int16_t MoreAnswer = 0;
};

}  // namespace tapdek
