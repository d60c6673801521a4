#pragma once

// The door kit in one header: what a door written on the kit includes, as
// <tapdek/tapdek_kit.h>. docs/kit.md is the guide.
//
// A door's body receives a DoorContext (the call's DoorState in ctx.s and the
// platform services), calls DoorInit to start, talks to both ends with the
// output, input and prompt routines, and ends with DoorExitAndReturn as its
// last statement (DoorExit ends the call from anywhere). RunDoor builds the
// real services around such a body and runs it to the end. What went wrong
// is a FatalError with its ErrorKind and the file or setting it concerns.
// Colours, places and choices have names (Color, Position, kNewLine,
// kMasked, kAutoEnd, kBlink, StatusView), and the long lists are structs
// (PromptOptions, InputOptions, BoxOptions).

#include "kit/caller.h"
#include "kit/chat/chat.h"
#include "kit/connection/ansi_detect.h"
#include "kit/connection/door_config.h"
#include "kit/connection/graphics_detect.h"
#include "kit/connection/port_and_exit.h"
#include "kit/connection/startup.h"
#include "kit/door_context.h"
#include "kit/door_end.h"
#include "kit/door_state.h"
#include "kit/run_door.h"
#include "kit/supervision/status_line.h"
#include "kit/supervision/sysop_keys.h"
#include "kit/supervision/time_watch.h"
#include "kit/termio/box.h"
#include "kit/termio/colors.h"
#include "kit/termio/display_file.h"
#include "kit/termio/input.h"
#include "kit/termio/keys.h"
#include "kit/termio/menu.h"
#include "kit/termio/output.h"
#include "kit/termio/prompts.h"
