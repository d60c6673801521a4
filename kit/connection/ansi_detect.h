#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// How long DetectAnsi waits for the terminal's answer by default.
inline constexpr int kAnsiAnswerWaitMs = 1500;

/// Asks the caller's terminal where its cursor is (ESC[6n): true when it
/// answers with a cursor position report (ESC[row;colR) within wait_ms, which
/// only an ANSI terminal does. On no answer the query's visible bytes are
/// blanked out ("\r    \r"). What the caller sent before or with the answer
/// is discarded. Leaves AnsiOn alone: the door decides what the answer
/// means. Runs the time watch and the sysop keys once first; ends the call
/// on a lost carrier.
bool DetectAnsi(DoorContext& ctx, int wait_ms = kAnsiAnswerWaitMs);

}  // namespace tapdek
