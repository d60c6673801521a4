#pragma once

// The door kit in one header: what a door written on the kit includes.
//
// A door's body receives a DoorContext (the call's DoorState in ctx.s and the
// platform services), calls DoorInit to start, talks to both ends with the
// output, input and prompt routines, and leaves through DoorExit (or
// DoorExitAndReturn as its last statement). RunDoor builds the real services
// around such a body and runs it to the end.
//
// The routines take numbers as the kit always has; each also has a named
// form (Color, kNewLine, kMasked, kAutoEnd, kBlink, the status views, and
// PromptOptions and BoxOptions for the long lists) that does the same.
// Kit headers this one leaves out are the kit's own: the steps of its
// routines (*_internal.h, the drop-file readers) and the node-file and text
// readers that DoorInit and the tools share.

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
