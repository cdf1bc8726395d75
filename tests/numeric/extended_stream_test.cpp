// Every operation and narrowing of Extended against the x87 hardware on a seeded
// stream of a million operands each. On x87 hosts every result is compared with the
// hardware's; every host also checks the stream's digest against the digest of the
// x87 results, so a host without the hardware format still proves the same bits. Each
// stream prints its digest, so that the log of every target shows the bits it gave.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "numeric/extended.h"
#include "numeric/x87.h"

namespace testg::numeric {
namespace {

using testing::Digest;
using testing::ExtendedBits;
using testing::fitsHardware;
using testing::fromHardware;
using testing::kHardwareExtended;
using testing::OperandSource;
using testing::toHardware;

constexpr int kPairsPerOperation = 1'000'000;

void printDigest(const char* stream, int results, std::uint64_t digest) {
  std::printf("stream %-9s %7d results, digest 0x%016" PRIx64 "%s\n", stream, results, digest,
              kHardwareExtended ? ", each compared with the x87" : "");
}

// Kept out of line so that each hardware operation is one x87 instruction at run time.
[[gnu::noinline]] long double hardwareAdd(long double a, long double b) { return a + b; }
[[gnu::noinline]] long double hardwareSubtract(long double a, long double b) { return a - b; }
[[gnu::noinline]] long double hardwareMultiply(long double a, long double b) { return a * b; }
[[gnu::noinline]] long double hardwareDivide(long double a, long double b) { return a / b; }
[[gnu::noinline]] long double hardwareSqrt(long double a, long double) { return __builtin_sqrtl(a); }
[[gnu::noinline]] double hardwareToDouble(long double a) { return static_cast<double>(a); }
[[gnu::noinline]] float hardwareToSingle(long double a) { return static_cast<float>(a); }

Extended emulatedAdd(Extended a, Extended b) { return a + b; }
Extended emulatedSubtract(Extended a, Extended b) { return a - b; }
Extended emulatedMultiply(Extended a, Extended b) { return a * b; }
Extended emulatedDivide(Extended a, Extended b) { return a / b; }
Extended emulatedSqrt(Extended a, Extended) { return sqrt(a); }

struct OperationCase {
  const char* name;
  Extended (*emulated)(Extended, Extended);
  long double (*hardware)(long double, long double);
  bool unary;
  std::uint64_t seed;
  std::uint64_t x87Digest;  // digest of the x87 results for this seed
};

constexpr OperationCase kOperations[] = {
    {"add", emulatedAdd, hardwareAdd, false, 101, 0x8ad7966f2dfa7d68},
    {"subtract", emulatedSubtract, hardwareSubtract, false, 202, 0x45bc398890d9d61e},
    {"multiply", emulatedMultiply, hardwareMultiply, false, 303, 0xcbb4d85d2b260fed},
    {"divide", emulatedDivide, hardwareDivide, false, 404, 0x24617d991cd911b2},
    {"sqrt", emulatedSqrt, hardwareSqrt, true, 505, 0x077acbc28ce0ef50},
};

// Reports the first few mismatches in full and counts the rest.
class MismatchLog {
 public:
  template <typename Describe>
  void record(Describe describe) {
    if (++count_ <= 5) ADD_FAILURE() << describe();
  }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

TEST(ExtendedStream, OperationsMatchX87) {
  for (const OperationCase& op : kOperations) {
    SCOPED_TRACE(op.name);
    OperandSource source(op.seed);
    Digest digest;
    MismatchLog mismatches;
    int compared = 0;
    for (int i = 0; i < kPairsPerOperation; ++i) {
      Extended a = source.operand();
      if (op.unary && (source.word() % 8) != 0) a = abs(a);  // a few negatives: NaN
      const Extended b = op.unary ? Extended{} : source.partner(a);
      const Extended result = op.emulated(a, b);
      if (!fitsHardware(result)) continue;  // beyond the x87 range: no reference
      ++compared;
      const ExtendedBits bits(result);
      digest.add(bits);
      if constexpr (kHardwareExtended) {
        const auto expected = fromHardware(op.hardware(toHardware(a), toHardware(b)));
        if (!expected || *expected != bits) {
          mismatches.record([&] {
            std::ostringstream text;
            text << "a=" << ExtendedBits(a) << " b=" << ExtendedBits(b) << " emulated=" << bits;
            if (expected) text << " x87=" << *expected;
            return text.str();
          });
        }
        if (!op.unary) {
          const auto order = a <=> b;
          const long double ha = toHardware(a);
          const long double hb = toHardware(b);
          if ((order < 0) != (ha < hb) || (order == 0) != (ha == hb) || (order > 0) != (ha > hb)) {
            mismatches.record([&] {
              std::ostringstream text;
              text << "comparison a=" << ExtendedBits(a) << " b=" << ExtendedBits(b);
              return text.str();
            });
          }
        }
      }
    }
    printDigest(op.name, compared, digest.value());
    EXPECT_EQ(mismatches.count(), 0);
    EXPECT_GT(compared, kPairsPerOperation * 9 / 10);
    EXPECT_EQ(digest.value(), op.x87Digest) << "digest 0x" << std::hex << digest.value();
  }
}

// Values around the double and single ranges: normal, subnormal, vanishing and
// overflowing results, with significands that put ties at the 53-bit and 24-bit
// boundaries and at every subnormal precision.
Extended narrowingOperand(OperandSource& source, std::int32_t lowExponent, std::int32_t highExponent,
                          int droppedBits) {
  const bool negative = (source.word() & 1) != 0;
  std::uint64_t sig = source.word() | (std::uint64_t{1} << 63);
  const std::uint64_t dropped = (std::uint64_t{1} << droppedBits) - 1;
  const std::uint64_t half = std::uint64_t{1} << (droppedBits - 1);
  switch (source.word() % 6) {
    case 0:  // exact tie at the normal precision
      sig = (sig & ~dropped) | half;
      break;
    case 1:  // just below or above the tie
      sig = (sig & ~dropped) | (half + ((source.word() & 1) != 0 ? 1 : -1));
      break;
    case 2:  // sparse: ties at the subnormal precisions
    {
      const std::int32_t position = source.inRange(0, 62);
      sig = (std::uint64_t{1} << 63) | (std::uint64_t{1} << position) | (source.word() & 1);
      break;
    }
    case 3:  // all ones below the top: carries through every position
      sig = ~std::uint64_t{0} << source.inRange(0, 20);
      break;
    default:
      break;
  }
  return Extended::fromParts(negative, source.inRange(lowExponent, highExponent), sig);
}

TEST(ExtendedStream, NarrowingMatchesX87) {
  struct NarrowingCase {
    const char* name;
    std::int32_t lowExponent, highExponent;
    int droppedBits;
    std::uint64_t seed;
    std::uint64_t x87Digest;
  };
  constexpr NarrowingCase kNarrowings[] = {
      {"double", -1140, 1030, 11, 606, 0xaf7f534e0b5564d5},
      {"single", -160, 135, 40, 707, 0xcc19ca9f3e3ba8d3},
  };
  for (const NarrowingCase& n : kNarrowings) {
    SCOPED_TRACE(n.name);
    const bool toSinglePrecision = n.droppedBits == 40;
    OperandSource source(n.seed);
    Digest digest;
    MismatchLog mismatches;
    for (int i = 0; i < kPairsPerOperation; ++i) {
      const Extended x = narrowingOperand(source, n.lowExponent, n.highExponent, n.droppedBits);
      std::uint64_t bits = 0;
      bool overflow = false;
      if (toSinglePrecision) {
        const SingleResult r = toSingle(x);
        std::uint32_t b32;
        std::memcpy(&b32, &r.value, 4);
        bits = b32;
        overflow = r.overflow;
      } else {
        const DoubleResult r = toDouble(x);
        std::memcpy(&bits, &r.value, 8);
        overflow = r.overflow;
      }
      digest.add(bits);
      digest.add(overflow ? 1 : 0);
      if constexpr (kHardwareExtended) {
        std::uint64_t expected = 0;
        if (toSinglePrecision) {
          const float f = hardwareToSingle(toHardware(x));
          std::uint32_t b32;
          std::memcpy(&b32, &f, 4);
          expected = b32;
        } else {
          const double d = hardwareToDouble(toHardware(x));
          std::memcpy(&expected, &d, 8);
        }
        // With rounding to nearest a finite value overflows exactly when the store
        // gives an infinity.
        const std::uint64_t magnitude =
            toSinglePrecision ? expected & 0x7FFFFFFF : expected & ~(std::uint64_t{1} << 63);
        const bool expectedOverflow = magnitude == (toSinglePrecision ? 0x7F800000 : 0x7FF0000000000000);
        if (bits != expected || overflow != expectedOverflow) {
          mismatches.record([&] {
            std::ostringstream text;
            text << "x=" << ExtendedBits(x) << std::hex << " emulated=0x" << bits << " overflow=" << overflow
                 << " x87=0x" << expected;
            return text.str();
          });
        }
      }
    }
    printDigest(n.name, kPairsPerOperation, digest.value());
    EXPECT_EQ(mismatches.count(), 0);
    EXPECT_EQ(digest.value(), n.x87Digest) << "digest 0x" << std::hex << digest.value();
  }
}

}  // namespace
}  // namespace testg::numeric
