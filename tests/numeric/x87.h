#pragma once

// Test support: the hardware extended format of x86 (long double with a 64-bit
// significand), to check the emulation against, and a readable form of Extended.

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <ostream>
#include <random>

#include "numeric/extended.h"

namespace testg::numeric::testing {

#if LDBL_MANT_DIG == 64
inline constexpr bool kHardwareExtended = true;
#else
inline constexpr bool kHardwareExtended = false;
#endif

inline constexpr std::int32_t kHardwareMaxExponent = 16383;
inline constexpr std::int32_t kHardwareMinExponent = -16382;
// The bytes of the 80-bit layout that a long double holds: all ten on x87 hosts, the
// only ones that call the conversions below; fewer where long double is narrower (a
// double on 32-bit ARM), so that the conversions never reach beyond the value there.
inline constexpr std::size_t kHardwareBytes = sizeof(long double) < 10 ? sizeof(long double) : 10;

// Every field of an Extended, compared as a whole; NaNs compare by their bits.
struct ExtendedBits {
  Extended::Kind kind;
  bool negative;
  std::int32_t exponent;
  std::uint64_t significand;

  explicit ExtendedBits(Extended x)
      : kind(x.kind()),
        negative(x.negative()),
        exponent(x.kind() == Extended::Kind::finite ? x.exponent() : 0),
        significand(x.kind() == Extended::Kind::finite || x.kind() == Extended::Kind::nan ? x.significand()
                                                                                          : 0) {}
  friend bool operator==(const ExtendedBits&, const ExtendedBits&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ExtendedBits& b) {
    static constexpr const char* kKinds[] = {"zero", "finite", "inf", "nan"};
    out << (b.negative ? '-' : '+') << kKinds[static_cast<int>(b.kind)];
    if (b.kind == Extended::Kind::finite || b.kind == Extended::Kind::nan) {
      out << " sig=0x" << std::hex << b.significand << std::dec << " exp=" << b.exponent;
    }
    return out;
  }
};

// Whether the hardware format holds x as a normal number, zero, infinity or NaN.
inline bool fitsHardware(Extended x) {
  return x.kind() != Extended::Kind::finite ||
         (x.exponent() >= kHardwareMinExponent && x.exponent() <= kHardwareMaxExponent);
}

// The x87 80-bit layout: significand (little endian), then sign and biased exponent.
inline long double toHardware(Extended x) {
  std::uint64_t sig = 0;
  std::uint16_t top = x.negative() ? 0x8000 : 0;
  switch (x.kind()) {
    case Extended::Kind::zero:
      break;
    case Extended::Kind::finite:
      sig = x.significand();
      top |= static_cast<std::uint16_t>(x.exponent() + kHardwareMaxExponent);
      break;
    case Extended::Kind::infinity:
      sig = std::uint64_t{1} << 63;
      top |= 0x7FFF;
      break;
    case Extended::Kind::nan:
      sig = x.significand();
      top |= 0x7FFF;
      break;
  }
  long double value = 0;
  unsigned char bytes[10];
  std::memcpy(bytes, &sig, 8);
  std::memcpy(bytes + 8, &top, 2);
  std::memcpy(&value, bytes, kHardwareBytes);
  return value;
}

// The hardware value as an Extended; empty for a denormal (outside the tests' ranges).
inline std::optional<ExtendedBits> fromHardware(long double value) {
  unsigned char bytes[10] = {};
  std::memcpy(bytes, &value, kHardwareBytes);
  std::uint64_t sig;
  std::uint16_t top;
  std::memcpy(&sig, bytes, 8);
  std::memcpy(&top, bytes + 8, 2);
  const bool negative = (top & 0x8000) != 0;
  const int biased = top & 0x7FFF;
  Extended x = Extended::fromParts(negative, 0, 0);
  if (biased == 0x7FFF) {
    if (sig == (std::uint64_t{1} << 63)) {
      x = Extended::fromDouble(negative ? -std::numeric_limits<double>::infinity()
                                        : std::numeric_limits<double>::infinity());
    } else {
      // A NaN: its bits as a value record, compared field by field.
      ExtendedBits bits(Extended{});
      bits.kind = Extended::Kind::nan;
      bits.negative = negative;
      bits.significand = sig;
      return bits;
    }
  } else if (biased == 0) {
    if (sig != 0) return std::nullopt;
  } else {
    if ((sig >> 63) == 0) return std::nullopt;  // unnormal
    x = Extended::fromParts(negative, biased - kHardwareMaxExponent, sig);
  }
  return ExtendedBits(x);
}

// FNV-1a over results, so a host without the hardware format can check a whole seeded
// stream against the results that the hardware gave for it.
class Digest {
 public:
  void add(std::uint64_t word) {
    for (int i = 0; i < 8; ++i) {
      state_ ^= (word >> (8 * i)) & 0xFF;
      state_ *= 0x100000001B3;
    }
  }
  void add(const ExtendedBits& b) {
    add(static_cast<std::uint64_t>(b.kind) | (b.negative ? 0x100 : 0) |
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(b.exponent)) << 32));
    add(b.significand);
  }
  std::uint64_t value() const { return state_; }

 private:
  std::uint64_t state_ = 0xCBF29CE484222325;
};

// Reproducible operands of mixed kinds: doubles from random bit patterns, random
// 64-bit significands at near, far and very far exponents, sparse significands that
// make exact ties, and second operands close to the first (cancellation, small and
// large exponent gaps). Only mt19937_64, whose output the language fixes, is used, and
// every draw is sequenced, so every host and compiler sees the same stream.
class OperandSource {
 public:
  explicit OperandSource(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t word() { return rng_(); }

  // An integer in [low, high], from one 64-bit draw (bias is irrelevant here).
  std::int32_t inRange(std::int32_t low, std::int32_t high) {
    const std::uint64_t span = static_cast<std::uint64_t>(std::int64_t{high} - low + 1);
    return static_cast<std::int32_t>(low + static_cast<std::int64_t>(word() % span));
  }

  Extended operand() {
    const std::uint64_t choice = word() % 8;
    const bool negative = (word() & 1) != 0;
    const std::uint64_t sig = word() | (std::uint64_t{1} << 63);
    switch (choice) {
      case 0:
      case 1: {
        std::uint64_t bits = word();
        if (((bits >> 52) & 0x7FF) == 0x7FF) bits &= ~(std::uint64_t{1} << 62);  // finite
        double d;
        std::memcpy(&d, &bits, 8);
        return Extended::fromDouble(d);
      }
      case 2:
      case 3:
        return Extended::fromParts(negative, inRange(-70, 70), sig);
      case 4:
      case 5:
        return Extended::fromParts(negative, inRange(-1100, 1100), sig);
      case 6:
        return Extended::fromParts(negative, inRange(-8000, 8000), sig);
      default: {
        // Top bit and a few low bits: sums and products of these are often exact ties.
        // (One draw per statement: the order of draws must not be left to the compiler.)
        std::uint64_t low = word();
        low &= word();
        low &= word();
        const std::uint64_t middle = word() & 7;
        const std::int32_t position = inRange(0, 60);
        const std::uint64_t sparse = (std::uint64_t{1} << 63) | (low & 0xFFFF) | (middle << position);
        return Extended::fromParts(negative, inRange(-70, 70), sparse);
      }
    }
  }

  // A second operand: independent, or built from the first.
  Extended partner(Extended a) {
    const std::uint64_t choice = word() % 4;
    if (choice != 0 || a.kind() != Extended::Kind::finite) return operand();
    const bool negative = (word() & 1) != 0;
    const std::int32_t gap = inRange(-130, 130);
    std::uint64_t sig = a.significand();
    if ((word() & 1) != 0) {
      sig += static_cast<std::uint64_t>(inRange(-3, 3));  // close: heavy cancellation
    } else {
      sig = word();
    }
    return Extended::fromParts(negative, a.exponent() + gap, sig);
  }

 private:
  std::mt19937_64 rng_;
};

}  // namespace testg::numeric::testing
