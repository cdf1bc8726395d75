// The two streams of the real-conversion oracle (real_conversion_oracle.h):
//   - decimal texts of 1 to 18 digits (some longer) in every written form, at powers of
//     ten across the whole range, many of them next to a point where a rounding decides
//     (halfway between two 64-bit values, halfway between two doubles, the subnormal
//     steps, the overflow bound) and some exactly on such a point;
//   - doubles of every kind (random bit patterns, subnormals, values next to powers of ten
//     and to the switch between the fixed and the exponent form, exact halfway cases of the
//     16-digit rounding), each edited to its text and that text read back.
// Each stream also has a digest of its texts and results, the same on every target for a
// given number of cases, so that a build for another machine shows it saw the same stream
// and gave the same bits.

#include "real_conversion_oracle.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/conversion.h"
#include "exact_decimal.h"
#include "split_mix64.h"

namespace testg::console::oracle {
namespace {

using testing::exact::Natural;
using testing::exact::Reading;

constexpr KnownDigests kKnownDigests[] = {
    {1000000, 0x97f24333b1ea9c69, 0xd2664f67ffc04fdb},
    {200000, 0x185b7c90d0386e8f, 0xc8acc11e5b5e42bd},
    {50000, 0x9be140e2d2c0bd55, 0xd42acba885482977},
};

// FNV-1a over bytes.
class Digest {
 public:
  void add(std::string_view bytes) {
    for (const char c : bytes) {
      state_ ^= static_cast<unsigned char>(c);
      state_ *= 0x100000001B3;
    }
    add(std::uint64_t{bytes.size()});
  }
  void add(std::uint64_t word) {
    for (int i = 0; i < 8; ++i) {
      state_ ^= (word >> (8 * i)) & 0xFF;
      state_ *= 0x100000001B3;
    }
  }
  [[nodiscard]] std::uint64_t value() const { return state_; }

 private:
  std::uint64_t state_ = 0xCBF29CE484222325;
};

// Counts mismatches and describes the first few of them.
class MismatchLog {
 public:
  explicit MismatchLog(std::vector<std::string>& described) : described_(described) {}
  template <typename Describe>
  void record(Describe describe) {
    if (++count_ <= kDescribedMismatches) described_.push_back(describe());
  }
  [[nodiscard]] int count() const { return count_; }

 private:
  std::vector<std::string>& described_;
  int count_ = 0;
};

constexpr std::array<std::uint64_t, 20> kTens = [] {
  std::array<std::uint64_t, 20> tens{};
  std::uint64_t power = 1;
  for (std::uint64_t& t : tens) {
    t = power;
    power *= 10;  // wraps after 10^19, never stored
  }
  return tens;
}();

// A decimal value: digits × 10^exponent, the first digit not zero.
struct Decimal {
  std::string digits;
  std::int64_t exponent;
};

Decimal randomDecimal(Random& random) {
  const int count =
      random.chance(8) ? static_cast<int>(random.range(19, 30)) : static_cast<int>(random.range(1, 18));
  std::string digits(1, static_cast<char>('1' + random.range(0, 8)));
  for (int i = 1; i < count; ++i) digits += static_cast<char>('0' + random.range(0, 9));
  if (random.chance(10)) {
    // Trailing zeros: a short value written with many digits.
    const auto keep = static_cast<std::size_t>(random.range(1, count));
    for (std::size_t i = keep; i < digits.size(); ++i) digits[i] = '0';
  }
  // The magnitude 10^magnitude: often that of everyday values, else anywhere from below the
  // subnormals to beyond the largest double.
  const std::int64_t magnitude = random.chance(30) ? random.range(-12, 12) : random.range(-345, 310);
  return {digits, magnitude - count + 1};
}

// The point t = odd × 2^f whose neighbourhood is probed, as the odd integer and f.
struct BinaryPoint {
  Natural odd;
  int bits;      // of `odd`
  int exponent;  // f
};

// A point where a rounding decides: halfway between two 64-bit values (65 bits) or two
// doubles (54 bits), halfway between two subnormals, or of a random width (powers of two
// among them), often near the ends of the double range.
BinaryPoint decidingPoint(Random& random) {
  int top = 0;  // the exponent of the leading bit
  switch (random.range(0, 7)) {
    case 0:
      top = static_cast<int>(random.range(-1080, -1015));
      break;
    case 1:
      top = static_cast<int>(random.range(1015, 1024));
      break;
    case 2:
    case 3:
      top = static_cast<int>(random.range(-40, 60));  // 10^−12 to 10^18: division by a word
      break;
    default:
      top = static_cast<int>(random.range(-1076, 1024));
      break;
  }
  int bits = 0;
  switch (random.range(0, 9)) {
    case 0:
    case 1:
    case 2:
    case 3:
      bits = 65;
      break;
    case 4:
    case 5:
    case 6:
      bits = 54;
      break;
    case 7:
      bits = static_cast<int>(random.range(1, 64));
      break;
    default:
      // Halfway between two subnormals (or at 2^−1075 and below).
      top = static_cast<int>(random.range(-1080, -1023));
      bits = std::max(1, top + 1076);
      break;
  }
  std::uint64_t low = random.next();
  switch (random.range(0, 5)) {
    case 0:
      low = ~std::uint64_t{0};  // all ones: next to a power of two from below
      break;
    case 1:
      low = 0;  // next to a power of two from above
      break;
    default:
      break;
  }
  Natural odd;
  if (bits == 65) {
    odd = Natural(1);
    odd.shiftLeft(64);
    odd += Natural(low | 1);
  } else {
    const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    odd = Natural(((low & mask) | (std::uint64_t{1} << (bits - 1))) | 1);
  }
  return {odd, bits, top - bits + 1};
}

// floor(log10(value)) for a value in [2^top, 2^(top + 1)), as a first guess.
int decimalMagnitudeGuess(int top) { return testing::exact::log10OfTwoTimes(top); }

// An n-digit decimal next to a binary point: the one just below it (or on it), the one
// just above, or one more step of the last digit away.
Decimal nearPoint(Random& random, const BinaryPoint& point) {
  static constexpr std::array<int, 6> kCounts = {16, 17, 18, 18, 18, 19};
  const int count = kCounts[static_cast<std::size_t>(random.range(0, 5))];
  int x = decimalMagnitudeGuess(point.exponent + point.bits - 1) - (count - 1);
  testing::exact::Scaled d;
  for (int attempt = 0;; ++attempt) {
    if (attempt == 4) std::abort();
    d = testing::exact::scale(point.odd, point.exponent - x, -x);  // floor(t / 10^x)
    if (!d.fits || d.quotient >= kTens[static_cast<std::size_t>(count)]) {
      ++x;
    } else if (d.quotient < kTens[static_cast<std::size_t>(count - 1)]) {
      --x;
    } else {
      break;
    }
  }
  std::uint64_t digits = d.quotient;
  switch (random.range(0, 9)) {
    case 0:
    case 1:
    case 2:
    case 3:
      break;  // just below, or exactly on the point
    case 4:
    case 5:
    case 6:
    case 7:
      digits += 1;  // just above
      break;
    case 8:
      digits -= 1;
      break;
    default:
      digits += 2;
      break;
  }
  return {std::to_string(digits), x};
}

// A decimal of at most 18 digits exactly on a point halfway between two 64-bit values (or
// two doubles): w × 5^j × 2^f with f ≥ j, whose decimal is w × 2^(f − j) followed by j
// zeros. With its neighbours one unit of the last digit away.
Decimal exactTie(Random& random) {
  for (;;) {
    const int bits = random.chance(70) ? 65 : 54;
    const int j = static_cast<int>(random.range(3, 27));
    const Natural five = testing::exact::FivePowers::table().power(j);
    const int wBits = bits - static_cast<int>(five.bitLength()) + static_cast<int>(random.range(0, 1));
    if (wBits < 1 || wBits > 59) continue;
    const std::uint64_t w =
        (random.next() & ((std::uint64_t{1} << wBits) - 1)) | (std::uint64_t{1} << (wBits - 1)) | 1;
    const Natural odd = Natural(w) * five;
    if (static_cast<int>(odd.bitLength()) != bits) continue;
    const int lift = static_cast<int>(random.range(0, 59 - wBits));  // f − j
    std::uint64_t digits = w << lift;
    const std::int64_t exponent = j;
    switch (random.range(0, 3)) {
      case 0:
        digits += 1;
        break;
      case 1:
        digits -= 1;
        break;
      default:
        break;  // on the tie
    }
    return {std::to_string(digits), exponent};
  }
}

// The inverse of an odd number modulo 2^64 (Newton's iteration, each step doubling the
// bits that are right).
std::uint64_t inverseModWord(std::uint64_t odd) {
  std::uint64_t x = odd;  // right in 3 bits
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}

// A decimal d × 10^−q, q from 7 to 24, within an eighth of a 64-bit unit of a point P
// halfway between two 64-bit values, on either side, where the two 64-bit neighbours of P
// round to different doubles or meet a 53-bit tie: the one place where the rounding to 64
// bits, its tie rule and what lies below the cut (the remainder of the division) all show
// in the double. P = M × 2^−(j + q), M odd of 65 bits, so d = M × 5^q / 2^j with
// j = bits(5^q) + 6 (d of 18 digits); d lies above P by ε / 2^j where
// M × 5^q ≡ −ε (mod 2^j), below it where M × 5^q ≡ ε. Since 5^q is odd, M follows from
// ε modulo 2^j; its low 13 bits are chosen first (halfway between two doubles, and the
// double's last bit even or odd, or one 64-bit unit away), which fixes ε modulo 2^13.
Decimal roundingTrap(Random& random) {
  const int q = static_cast<int>(random.range(7, 24));
  std::uint64_t five = 1;
  for (int i = 0; i < q; ++i) five *= 5;
  int fiveBits = 0;
  for (std::uint64_t v = five; v != 0; v >>= 1) ++fiveBits;
  const int j = fiveBits + 6;
  static constexpr std::array<std::uint64_t, 4> kLowBits = {0x801, 0x1801, 0x7FF, 0x17FF};
  const std::uint64_t lowM = kLowBits[static_cast<std::size_t>(random.range(0, 3))];
  const bool above = random.chance(50);
  constexpr std::uint64_t kLowMask = (std::uint64_t{1} << 13) - 1;
  // ε ≡ ∓lowM × 5^q (mod 2^13), then ε < 5^q / 4 (an eighth of a 64-bit unit).
  const std::uint64_t residue = (above ? 0 - lowM * five : lowM * five) & kLowMask;
  const std::uint64_t steps = (five / 4 - residue) >> 13;
  const std::uint64_t epsilon =
      residue + (static_cast<std::uint64_t>(random.range(0, static_cast<std::int64_t>(steps))) << 13);
  const std::uint64_t mask = (std::uint64_t{1} << j) - 1;
  const std::uint64_t lowPart = ((above ? 0 - epsilon : epsilon) * inverseModWord(five)) & mask;
  Natural m(1);
  m.shiftLeft(64);
  m += Natural(((random.next() << j) & ~mask) | lowPart);
  const Natural n = m * Natural(five);
  std::uint64_t digits = n.shiftedRight(static_cast<std::size_t>(j)).low64();
  if (above) digits += 1;
  return {std::to_string(digits), -q};
}

Decimal decimalCase(Random& random) {
  switch (random.range(0, 19)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
      return randomDecimal(random);
    case 5:
    case 6:
      return exactTie(random);
    case 7:
    case 8:
      return roundingTrap(random);
    default:
      return nearPoint(random, decidingPoint(random));
  }
}

// One written form of ±digits × 10^exponent: a point after the first digit and an
// exponent, all digits as an integer and an exponent, a point anywhere with or without an
// exponent, leading zeros; E, e, D, d or a bare sign for the exponent.
std::string writeReal(Random& random, bool negative, const Decimal& value) {
  std::string text = negative ? "-" : (random.chance(10) ? "+" : "");
  if (random.chance(5)) text += random.chance(50) ? "0" : "000";
  const auto count = static_cast<std::int64_t>(value.digits.size());
  const std::int64_t pointAt = count + value.exponent;  // digits before the point in plain notation
  const auto form = random.range(0, 9);
  if (form < 3 && pointAt >= -30 && pointAt <= 40) {
    if (pointAt <= 0) {
      text += random.chance(50) ? "0." : ".";
      text += std::string(static_cast<std::size_t>(-pointAt), '0') + value.digits;
    } else if (pointAt >= count) {
      text += value.digits + std::string(static_cast<std::size_t>(pointAt - count), '0');
      if (random.chance(50)) text += ".";
    } else {
      text += value.digits.substr(0, static_cast<std::size_t>(pointAt)) + "." +
              value.digits.substr(static_cast<std::size_t>(pointAt));
    }
    return text;
  }
  // The point after `before` digits (0 to count), then the exponent that makes up for it.
  std::int64_t before = count;
  if (form < 6) {
    before = 1;
  } else if (form < 8) {
    before = random.range(0, count);
  }
  const std::int64_t written = value.exponent + count - before;
  text += value.digits.substr(0, static_cast<std::size_t>(before));
  if (before < count) {
    text += '.';
    text += value.digits.substr(static_cast<std::size_t>(before));
  } else if (random.chance(30)) {
    text += '.';
  }
  static constexpr std::array<const char*, 5> kLetters = {"E", "e", "D", "d", ""};
  const char* letter = kLetters[static_cast<std::size_t>(random.range(0, 4))];
  text += letter;
  if (written < 0) {
    text += '-';
  } else if (*letter == '\0' || random.chance(50)) {
    text += '+';
  }
  text += std::to_string(written < 0 ? -written : written);
  return text;
}

Reading programReading(std::string_view text, bool& failedOtherwise) {
  const input::Conversion<double> r = input::convertReal(text);
  failedOtherwise = false;
  if (r.failure) {
    if (*r.failure == IoError::realOverflow) return {testing::exact::kInfinityBits, true};
    failedOtherwise = true;
    return {};
  }
  return {std::bit_cast<std::uint64_t>(r.value), false};
}

Reading withSign(Reading r, bool negative) {
  if (negative && !r.overflow && r.bits != 0) r.bits |= std::uint64_t{1} << 63;
  return r;
}

// A second route to the same double where long double is the x87 format, as a check of
// the model itself: strtold rounds the 18-digit decimal correctly to 64 bits, and the
// hardware's narrowing rounds that correctly to a double, subnormals included.
constexpr bool kX87LongDouble = std::numeric_limits<long double>::digits == 64;

Reading x87Reading(const Decimal& value) {
  std::string digits = value.digits;
  std::int64_t exponent = value.exponent;
  while (digits.size() > 1 && digits.front() == '0') digits.erase(0, 1);
  if (digits.size() > 18) {
    exponent += static_cast<std::int64_t>(digits.size()) - 18;
    digits.resize(18);
  }
  const std::string text = digits + "e" + std::to_string(exponent);
  const long double wide = std::strtold(text.c_str(), nullptr);
  if (wide > static_cast<long double>(std::numeric_limits<double>::max())) {
    return {testing::exact::kInfinityBits, true};
  }
  return {std::bit_cast<std::uint64_t>(static_cast<double>(wide)), false};
}

}  // namespace

std::string hex(std::uint64_t bits) {
  std::ostringstream out;
  out << "0x" << std::hex << bits;
  return out.str();
}

const KnownDigests* knownDigests(long cases) {
  for (const KnownDigests& known : kKnownDigests) {
    if (known.cases == cases) return &known;
  }
  return nullptr;
}

StreamResult readTypedReals(long cases) {
  StreamResult result;
  result.cases = cases;
  Random random(0x5EED0D5C1A7E);
  Digest digest;
  MismatchLog mismatches(result.firstMismatches);
  MismatchLog modelMismatches(result.firstMismatches);
  for (long i = 0; i < cases; ++i) {
    const Decimal value = decimalCase(random);
    const bool negative = random.chance(20);
    const std::string text = writeReal(random, negative, value);
    const Reading expected = withSign(testing::exact::readDecimal(value.digits, value.exponent), negative);
    if constexpr (kX87LongDouble) {
      const Reading hardware = x87Reading(value);
      if (hardware != testing::exact::readDecimal(value.digits, value.exponent)) {
        modelMismatches.record([&] {
          return value.digits + "E" + std::to_string(value.exponent) + ": the model gives " +
                 hex(testing::exact::readDecimal(value.digits, value.exponent).bits) + ", the x87 route " +
                 hex(hardware.bits);
        });
      }
    }
    bool failed = false;
    const Reading got = programReading(text, failed);
    digest.add(text);
    digest.add(got.bits);
    digest.add(got.overflow ? 1 : 0);
    if (failed || got != expected) {
      mismatches.record([&] {
        return text + " (" + value.digits + "E" + std::to_string(value.exponent) + "): read " +
               (failed ? std::string("an error") : hex(got.bits) + (got.overflow ? " overflow" : "")) +
               ", expected " + hex(expected.bits) + (expected.overflow ? " overflow" : "");
      });
    }
  }
  result.mismatches = mismatches.count();
  result.modelMismatches = modelMismatches.count();
  result.digest = digest.value();
  return result;
}

namespace {

// A double of one of several kinds, as bits.
std::uint64_t doubleCase(Random& random) {
  const std::uint64_t sign = random.chance(30) ? std::uint64_t{1} << 63 : 0;
  switch (random.range(0, 9)) {
    case 0:
    case 1:
    case 2: {
      std::uint64_t bits = random.next() & ~(std::uint64_t{1} << 63);
      if ((bits >> 52) == 0x7FF) bits &= ~(std::uint64_t{1} << 62);  // finite
      return sign | bits;
    }
    case 3:  // subnormal, sometimes tiny
      return sign | (random.next() >> random.range(12, 63));
    case 4: {
      // Exactly halfway between two 16-digit decimals: w / 2^j whose 17-digit decimal ends
      // in 5, in both forms (k from −6 to 16).
      for (;;) {
        const int j = static_cast<int>(random.range(1, 23));
        std::uint64_t p = 1;
        for (int t = 0; t < j; ++t) p *= 5;
        const std::uint64_t low = (kTens[16] + p - 1) / p;
        const std::uint64_t high = std::min((kTens[17] - 1) / p, (std::uint64_t{1} << 53) - 1);
        if (low > high) continue;
        const std::uint64_t w = (low + random.next() % (high - low + 1)) | 1;
        if (w > high) continue;
        return sign | std::bit_cast<std::uint64_t>(std::ldexp(static_cast<double>(w), -j));
      }
    }
    case 5:
    case 6: {
      // Next to a power of ten, near 1 and 10^7 (the switch of form) more often.
      const std::int64_t k = random.chance(40) ? random.range(-2, 9) : random.range(-323, 308);
      const Reading power = testing::exact::readDecimal("1", k);
      return sign | (power.bits + static_cast<std::uint64_t>(random.range(-3, 3)));
    }
    default: {
      // Next to a short decimal, as typed.
      Decimal value = randomDecimal(random);
      value.digits.resize(std::min<std::size_t>(value.digits.size(), 16));
      const Reading r = testing::exact::readDecimal(value.digits, value.exponent);
      if (r.overflow || r.bits == 0) return sign;
      return sign | (r.bits + static_cast<std::uint64_t>(random.range(-1, 1)));
    }
  }
}

}  // namespace

StreamResult editAndReadBack(long cases) {
  StreamResult result;
  result.cases = cases;
  Random random(0xED17ED17);
  Digest digest;
  MismatchLog mismatches(result.firstMismatches);
  for (long i = 0; i < cases; ++i) {
    std::uint64_t bits = doubleCase(random);
    if (((bits >> 52) & 0x7FF) == 0x7FF) bits &= ~(std::uint64_t{1} << 62);  // finite
    const double value = std::bit_cast<double>(bits);
    const std::string expectedText = testing::exact::editDouble(bits);
    const EditedText edited = editReal(value, kDoubleFormat);
    const std::string text(edited.view());
    digest.add(text);
    if (text != expectedText) {
      mismatches.record([&] { return hex(bits) + ": edited " + text + ", expected " + expectedText; });
      continue;
    }
    // The text's 16 digits and exponent, as the model reads them back.
    Reading expected{};
    if ((bits & ~(std::uint64_t{1} << 63)) != 0) {
      const testing::exact::Digits16 d = testing::exact::digits16(bits & ~(std::uint64_t{1} << 63));
      expected = withSign(testing::exact::readDecimal(d.digits, d.k - 16), (bits >> 63) != 0);
    }
    bool failed = false;
    const Reading got = programReading(text, failed);
    digest.add(got.bits);
    if (failed || got != expected) {
      mismatches.record([&] {
        return hex(bits) + ": " + text + " read back as " +
               (failed ? std::string("an error") : hex(got.bits)) + ", expected " + hex(expected.bits);
      });
    }
  }
  result.mismatches = mismatches.count();
  result.digest = digest.value();
  return result;
}

}  // namespace testg::console::oracle
