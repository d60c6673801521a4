#include "kit/chat/chat.h"

namespace tapdek {

// Placeholder until the chat window lands: F10 then acts like an extended key
// that is not in the table.
void DoorChat(DoorContext&) {}

}  // namespace tapdek
