#include "kit/connection/door_config.h"

#include <utility>

#include "kit/connection/text_reader.h"
#include "kit/door_end.h"
#include "platform/pure/text_fields.h"

namespace tapdek {

std::string ReadDoorConfig(DoorContext& ctx, const std::vector<std::string>& names) {
  std::string file = ctx.call.config_file;
  std::string shown = ctx.call.config_named;
  if (file.empty()) {
    for (const std::string& name : names) {
      file = name;
      // The last is read whatever: a missing one fails the read.
      if (&name == &names.back() || ctx.files.FileExists(name)) break;
    }
    shown = file;
  }
  const bool drop_named = !ctx.call.drop_file_named.empty();
  // A BBS that names the drop file may run the door with no file of its
  // own: the drop file then gives the names. A file the sysop named must
  // be there all the same.
  if (drop_named && ctx.call.config_named.empty() && !ctx.files.FileExists(file)) {
    ctx.call.names_from_drop = file;
    return {};
  }
  std::string bytes;
  Error error;
  if (!ctx.files.ReadFile(file, bytes, error)) throw FatalError(shown, error);
  ctx.call.config_shown = shown;
  TextReader reader(std::move(bytes), shown);
  ctx.s.BbsName = reader.WholeLine();
  ctx.s.SysopName = reader.WholeLine();
  // The caller's record keeps them where the drop file gives none.
  if (const std::string bbs = TrimBlanks(ctx.s.BbsName); !bbs.empty()) ctx.caller.bbs_name.Set(bbs, shown);
  if (const std::string sysop = TrimBlanks(ctx.s.SysopName); !sysop.empty()) ctx.caller.sysop_name.Set(sysop, shown);
  // With the drop file named the node file is not read, and its line may
  // be left out.
  if (drop_named && reader.AtEnd()) return {};
  return reader.WholeLine();
}

}  // namespace tapdek
