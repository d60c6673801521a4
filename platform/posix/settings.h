#pragma once

#include <string>

namespace tapdek {

/// The value of a setting of the door's environment; empty when unset.
std::string Setting(const std::string& name);

}  // namespace tapdek
