#pragma once

#include <cstdint>
#include <string>

#include "console/port.h"

namespace testg::dialogue {

// A time in UTC as ISO 8601 text: "2026-12-25T11:10:11Z", or with nine digits of the
// second's fraction before the Z.
std::string utcText(const console::Port::Time& time, bool withNanoseconds);

// The value that names a run in each of its lines: its start time to the nanosecond
// and eight hexadecimal digits of `bits`, "2026-12-25T11:10:11.123456789Z-0f3a9c2e".
std::string runValue(const console::Port::Time& start, std::uint32_t bits);

}  // namespace testg::dialogue
