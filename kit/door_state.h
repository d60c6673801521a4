#pragma once

#include <cstdint>
#include <string>

namespace tapdek {

/// The one record of the call, shared by every part of the kit. Numbers start
/// at 0 and strings empty (PadField, a constant, holds 20 NUL bytes);
/// integers are 16-bit and longs 32-bit as the fields' writers expect (the
/// drop-file numbers and the time arithmetic rely on it). Flags are 1 for yes
/// and 0 for no. Times are in minutes unless said.
struct DoorState {
  std::string InputUpper;       ///< InputText upper-cased (a to z)
  std::string InputText;        ///< the last line or key the input routines took
  int16_t RipCapable = 0;       ///< 1 once DetectGraphics has had a RIPscrip answer
  int16_t StopBits = 0;         ///< the line's stop bits (1 or 2), from the drop file
  int16_t AnsiOn = 0;           ///< 1 when the caller takes ANSI colours (the drop file says)
  int16_t UseFossil = 0;        ///< 1 when the node record asks for the FOSSIL driver's check
  int16_t FlowControl = 0;      ///< a Flow number (0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both), from the speed
  int16_t ComIrq = 0;           ///< the node record's interrupt line (unused on Linux)
  int16_t TimeAllowed = 0;      ///< minutes the caller may stay, from the drop file
  int16_t NodeNumber = 0;       ///< the node, from the command line (0: local mode)
  int16_t Parity = 0;           ///< a Parity number (0 none, 1 odd, 2 even), from the drop file
  int16_t ComPort = 0;          ///< the caller's COM port, 1-based; 0 is a local caller
  int16_t SecurityLevel = 0;    ///< the caller's level on the BBS, from the drop file
  int16_t DataBits = 0;         ///< the line's data bits (7 or 8), from the drop file
  int32_t PortSpeed = 0;        ///< bits a second the port is set to (the node record); 0 leaves it
  int32_t TimeLeftAtKey = 0;    ///< TimeLeft when the caller last typed: five less is idle
  int32_t TimeLeft = 0;         ///< TimeAllowed less TimeUsed, as the time watch last found it
  int32_t StartSeconds = 0;     ///< seconds since midnight when the call started
  int32_t TimeUsed = 0;         ///< whole minutes since StartSeconds
  int32_t LastTimeLeft = 0;     ///< TimeLeft at the time watch's last warning check
  int32_t BaudRate = 0;         ///< the caller's connection speed, from the drop file
  const std::string PadField = std::string(20, '\0');  ///< the status line's filler
  std::string BbsName;          ///< the BBS name, from the configuration file
  std::string CrLf;             ///< the line end the kit sends ("\r\n" once started)
  std::string DropFileName;     ///< the drop file's name, as the node record gives it
  std::string LastColor;        ///< the ANSI codes of the last DoorColor, put back after prompts
  std::string SysopName;        ///< from the configuration file
  std::string UserName;         ///< the caller's name, from the drop file
  std::string DoorName;         ///< the door's name, set by the body, on the status line
  int16_t MoreAnswer = 0;       ///< the last MORE answer, a MoreChoice number
};

}  // namespace tapdek
