#include "kit/termio/keys.h"

#include <algorithm>

#include "kit/supervision/sysop_keys.h"
#include "kit/supervision/time_watch.h"
#include "kit/termio/output.h"
#include "platform/keyboard.h"

namespace tapdek {
namespace {

constexpr const char* kNames[] = {
    "",   "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del", "F1",    "F2",
    "F3", "F4", "F5",   "F6",   "F7",    "F8",   "F9",  "F10",  "F11",  "F12", "Enter", "Backspace",
    "Tab", "Esc",
};
static_assert(std::size(kNames) == static_cast<size_t>(KeyName::kEsc) + 1);

KeyName ScanName(int scan_code) {
  switch (scan_code) {
    case scan::kUp: return KeyName::kUp;
    case scan::kDown: return KeyName::kDown;
    case scan::kLeft: return KeyName::kLeft;
    case scan::kRight: return KeyName::kRight;
    case scan::kHome: return KeyName::kHome;
    case scan::kEnd: return KeyName::kEnd;
    case scan::kPgUp: return KeyName::kPgUp;
    case scan::kPgDn: return KeyName::kPgDn;
    case scan::kIns: return KeyName::kIns;
    case scan::kDel: return KeyName::kDel;
    case scan::kF11: return KeyName::kF11;
    case scan::kF12: return KeyName::kF12;
    default: break;
  }
  if (scan_code >= scan::kF1 && scan_code <= scan::kF10) {
    return static_cast<KeyName>(static_cast<int>(KeyName::kF1) + scan_code - scan::kF1);
  }
  return KeyName::kCharacter;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

}  // namespace

bool DoorKey::IsKey(char c) const { return name == KeyName::kCharacter && Upper(ch) == Upper(c); }

DoorKey NameKey(std::string_view pc_key, KeySide side) {
  DoorKey key;
  key.side = side;
  if (pc_key.size() == 2 && pc_key[0] == '\0') {
    key.name = ScanName(static_cast<unsigned char>(pc_key[1]));
    return key;
  }
  if (pc_key.empty()) return key;
  key.ch = pc_key[0];
  switch (pc_key[0]) {
    case '\r': key.name = KeyName::kEnter; break;
    case '\b': key.name = KeyName::kBackspace; break;
    case '\t': key.name = KeyName::kTab; break;
    case '\x1b': key.name = KeyName::kEsc; break;
    case '\x7f': key.name = KeyName::kDel; break;
    default: break;
  }
  return key;
}

std::string KeyText(const DoorKey& key) {
  if (key.name == KeyName::kCharacter) return std::string(1, key.ch);
  return kNames[static_cast<size_t>(key.name)];
}

std::optional<DoorKey> DoorPollKey(DoorContext& ctx) {
  DoorCheckTime(ctx);
  DoorSysopKeys(ctx);
  const std::string local = ctx.keyboard.ReadKey();
  CarrierCheck(ctx);
  if (!local.empty()) return NameKey(local, KeySide::kSysop);
  CallerKeys& keys = ctx.caller_keys;
  // One byte at a time, and no more than the next key needs: what stays in
  // the line is still the caller's to discard or to read otherwise.
  while (!keys.HasKey() && ctx.comm.CommCharWaiting()) {
    CarrierCheck(ctx);
    const int byte = ctx.comm.CommReadChar();
    if (byte < 0) break;
    keys.Feed(static_cast<unsigned char>(byte), ctx.clock.MonotonicMs());
  }
  if (!keys.HasKey()) keys.Expire(ctx.clock.MonotonicMs());
  if (!keys.HasKey()) return std::nullopt;
  return NameKey(keys.TakeKey(), KeySide::kCaller);
}

void DoorWaitForKey(DoorContext& ctx) {
  int ms = MsToNextMinute(ctx);
  const int pending = ctx.caller_keys.PendingTimeoutMs(ctx.clock.MonotonicMs());
  if (pending >= 0) ms = std::min(ms, std::max(pending, 1));
  ctx.Wait(ms);
}

DoorKey DoorReadKey(DoorContext& ctx) {
  ctx.s.TimeLeftAtKey = ctx.s.TimeLeft;
  for (;;) {
    if (std::optional<DoorKey> key = DoorPollKey(ctx)) return *key;
    DoorWaitForKey(ctx);
  }
}

void DoorPurgeCallerInput(DoorContext& ctx) {
  ctx.comm.CommPurgeInput();
  ctx.caller_keys.Clear();
}

}  // namespace tapdek
