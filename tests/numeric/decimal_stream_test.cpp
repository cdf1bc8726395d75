// Decimal to double on a seeded stream of digit strings and powers of ten across the
// whole range, beyond both limits of the exponent included. On x87 hosts each result is
// compared with the C library and the hardware: strtold rounds the decimal text once to
// the 64-bit significand, and the store to double rounds that value once more, the two
// roundings the conversion makes. Every host checks the stream's digest against the
// digest of those results, and prints it.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "numeric/decimal.h"
#include "numeric/x87.h"

namespace testg::numeric {
namespace {

using testing::Digest;
using testing::kHardwareExtended;

constexpr int kConversions = 100'000;
constexpr std::uint64_t kX87Digest = 0x633fb09f705df80c;

// Kept out of line so that the store to double is the hardware's own.
[[gnu::noinline]] double hardwareToDouble(long double value) { return static_cast<double>(value); }

// 18-digit integers at random, short ones followed by zeros (exact products, often ties
// at 64 bits once scaled up), and values next to a power of two.
std::uint64_t digitsFrom(testing::OperandSource& source) {
  constexpr std::uint64_t kEighteenDigits = 1'000'000'000'000'000'000;
  switch (source.word() % 4) {
    case 0: {
      std::uint64_t digits = source.word() % 100'000;
      for (std::int32_t zeros = source.inRange(0, 13); zeros > 0; --zeros) digits *= 10;
      return digits;
    }
    case 1: {
      const std::uint64_t power = std::uint64_t{1} << source.inRange(0, 59);
      return power + static_cast<std::uint64_t>(source.inRange(-2, 2));
    }
    default:
      return source.word() % kEighteenDigits;
  }
}

TEST(DecimalStream, MatchesTheLibraryAndTheX87) {
  testing::OperandSource source(808);
  Digest digest;
  int mismatches = 0;
  for (int i = 0; i < kConversions; ++i) {
    const std::uint64_t digits = digitsFrom(source);
    const std::int32_t exponent = source.inRange(-365, 330);
    const DecimalResult result = decimalToDouble(digits, exponent);
    const auto bits = std::bit_cast<std::uint64_t>(result.value);
    digest.add(bits);
    digest.add(result.overflow ? 1 : 0);
    if constexpr (kHardwareExtended) {
      char text[48];
      std::snprintf(text, sizeof text, "%" PRIu64 "E%" PRId32, digits, exponent);
      const long double extended = std::strtold(text, nullptr);
      const bool overflow = extended > static_cast<long double>(DBL_MAX);
      const double expected = overflow ? std::numeric_limits<double>::infinity() : hardwareToDouble(extended);
      if ((bits != std::bit_cast<std::uint64_t>(expected) || result.overflow != overflow) &&
          ++mismatches <= 5) {
        ADD_FAILURE() << text << ": 0x" << std::hex << bits << " overflow " << result.overflow
                      << ", expected 0x" << std::bit_cast<std::uint64_t>(expected) << " overflow "
                      << overflow;
      }
    }
  }
  std::printf("stream decimal  %7d results, digest 0x%016" PRIx64 "%s\n", kConversions, digest.value(),
              kHardwareExtended ? ", each compared with strtold and the x87" : "");
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(digest.value(), kX87Digest) << "digest 0x" << std::hex << digest.value();
}

}  // namespace
}  // namespace testg::numeric
