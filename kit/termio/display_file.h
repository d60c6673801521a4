#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/caller.h"
#include "kit/door_context.h"
#include "platform/error.h"

namespace tapdek {

/// The caller's emulation as the call knows it: RIPscrip when the terminal
/// answered the RIPscrip query (RipCapable); else the caller record's
/// (the drop file's word, or what the door set from the terminal's answer,
/// DetectAnsi); else ANSI when AnsiOn is set, plain text when not.
Emulation CallerEmulation(const DoorContext& ctx);

/// The files DoorShowFile looks for, in order: NAME.RIP (RIPscrip only),
/// NAME.ANS (RIPscrip and ANSI), NAME.ASC and NAME.TXT. `name` is a path
/// without its extension.
std::vector<std::string> DisplayFileNames(const std::string& name, Emulation emulation);

/// The file's text without its SAUCE record (the 128-byte trailer, its
/// comment block and the ^Z before them); the file as it is when it has none.
std::string_view WithoutSauce(std::string_view file);

/// How DoorShowFile pages plain text.
enum class Paging {
  kMore,     ///< the MORE prompt after each screen of lines
  kNonStop,  ///< all at once
};

/// Shows the first of DisplayFileNames that exists, found through the call's
/// FileSystem (so without regard to case), to the caller and on the sysop's
/// screen: ANSI and plain text at both ends; RIPscrip to the caller, its
/// text lines alone on the sysop's screen. Bare LF line ends go out as CR LF.
/// Plain text is paged with DoorMore (kMore), an answer of No ending it
/// early. False when none could be shown: `error` is kNotFound naming every
/// name tried, or any other failure met on the way (a missing folder, a file
/// that exists but cannot be read), which ends the search.
/// Ends the call as DoorMore does, and on a lost carrier.
bool DoorShowFile(DoorContext& ctx, const std::string& name, Error& error, Paging paging = Paging::kMore);

}  // namespace tapdek
