// The two seeded streams of the real-conversion oracle (real_conversion_oracle.cpp): typed
// reals read by the program against the exact model of exact_decimal.h, and doubles
// edited to their 16 digits and read back. Plain functions, without GoogleTest, so that
// the test suite and the stand-alone oracle (real_conversion_oracle_main.cpp, for targets
// without the test suite such as wasm32) run the same streams and give the same digests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testg::console::oracle {

// What one stream gave: its number of cases, its mismatches (the first few described),
// and the digest of its texts and results, the same on every target for a given number
// of cases.
struct StreamResult {
  long cases = 0;
  int mismatches = 0;
  // Where the model and a second route to the same double disagree (the x87 route, only
  // where long double is that format): a fault of the model itself.
  int modelMismatches = 0;
  std::vector<std::string> firstMismatches;  // at most kDescribedMismatches
  std::uint64_t digest = 0;
};

inline constexpr int kDescribedMismatches = 5;

// The digests of each stream for the numbers of cases that the builds use: an optimised
// build, a sanitizer build, and a short run for an emulator or wasm32 (50000). A stream
// changed on purpose needs new digests here; a run with another number of cases checks
// every case all the same.
struct KnownDigests {
  long cases;
  std::uint64_t decimal;
  std::uint64_t edit;
};

// The known digests for that number of cases, or null.
const KnownDigests* knownDigests(long cases);

// Typed reals in every written form, read as the exact model says.
StreamResult readTypedReals(long cases);

// Doubles of every kind, edited to their 16 digits and read back.
StreamResult editAndReadBack(long cases);

// The digest as the oracle prints it: 0x and lower-case hexadecimal digits.
std::string hex(std::uint64_t bits);

}  // namespace testg::console::oracle
