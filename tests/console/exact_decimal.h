#pragma once

// Test support: an exact model of how a typed real becomes a double and of how a double is
// edited to 16 digits, written apart from the program and sharing none of its code. Its
// arithmetic is that of natural numbers in 32-bit limbs with 64-bit intermediates only, so
// it gives the same answers on every target, 32-bit ones included.
//
// The reading modelled: the first 18 significant digits are kept (later ones dropped, not
// rounded), the value digits × 10^p (p limited to -346..314, on the 18-digit integer) is
// rounded to 64 significant bits, to nearest, ties to even, and that value to the nearest
// double, ties to even, subnormals included; a 64-bit value above the largest double is an
// overflow. The editing modelled: the magnitude rounded to 16 significant digits, an exact
// halfway case to the even digit, shown in the fixed form for 1 ≤ k ≤ 7 and in the exponent
// form otherwise.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace testg::testing::exact {

// A natural number below 2^(32 × kLimbs). Every value the models form stays below 2^1300;
// an operation that would pass the capacity stops the test program.
class Natural {
 public:
  static constexpr std::size_t kLimbs = 48;

  Natural() = default;
  explicit Natural(std::uint64_t value) {
    limbs_[0] = static_cast<std::uint32_t>(value);
    limbs_[1] = static_cast<std::uint32_t>(value >> 32);
    size_ = limbs_[1] != 0 ? 2 : (limbs_[0] != 0 ? 1 : 0);
  }

  [[nodiscard]] bool isZero() const { return size_ == 0; }
  [[nodiscard]] std::size_t bitLength() const {
    if (size_ == 0) return 0;
    std::uint32_t top = limbs_[size_ - 1];
    std::size_t bits = (size_ - 1) * 32;
    while (top != 0) {
      ++bits;
      top >>= 1;
    }
    return bits;
  }
  [[nodiscard]] bool bit(std::size_t index) const {
    return index / 32 < size_ && ((limbs_[index / 32] >> (index % 32)) & 1) != 0;
  }
  // Whether any bit below `count` is set.
  [[nodiscard]] bool anyBitBelow(std::size_t count) const {
    for (std::size_t i = 0; i < count / 32 && i < size_; ++i) {
      if (limbs_[i] != 0) return true;
    }
    const std::size_t limb = count / 32;
    return limb < size_ && count % 32 != 0 && (limbs_[limb] & ((std::uint32_t{1} << (count % 32)) - 1)) != 0;
  }
  [[nodiscard]] std::uint64_t low64() const { return (std::uint64_t{limbs_[1]} << 32) | limbs_[0]; }

  Natural& operator+=(const Natural& other) {
    std::uint64_t carry = 0;
    const std::size_t n = std::max(size_, other.size_);
    for (std::size_t i = 0; i < n; ++i) {
      carry += std::uint64_t{limbs_[i]} + other.limbs_[i];
      limbs_[i] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    size_ = n;
    if (carry != 0) push(static_cast<std::uint32_t>(carry));
    return *this;
  }

  // Requires other ≤ this.
  Natural& operator-=(const Natural& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      std::int64_t difference = std::int64_t{limbs_[i]} - other.limbs_[i] - borrow;
      borrow = difference < 0 ? 1 : 0;
      if (difference < 0) difference += std::int64_t{1} << 32;
      limbs_[i] = static_cast<std::uint32_t>(difference);
    }
    if (borrow != 0 || other.size_ > size_) fail("negative difference");
    trim();
    return *this;
  }

  Natural& shiftLeft(std::size_t count) {
    if (size_ == 0 || count == 0) return *this;
    const std::size_t words = count / 32;
    const std::size_t bits = count % 32;
    if (size_ + words + 1 > kLimbs) fail("capacity");
    for (std::size_t i = size_ + words + 1; i-- > 0;) {
      std::uint32_t value = 0;
      if (i >= words) {
        const std::size_t from = i - words;
        const std::uint64_t high = from < size_ ? limbs_[from] : 0;
        const std::uint64_t low = (from >= 1 && from - 1 < size_) ? limbs_[from - 1] : 0;
        value = static_cast<std::uint32_t>(bits == 0 ? high : (high << bits) | (low >> (32 - bits)));
      }
      limbs_[i] = value;
    }
    size_ += words + 1;
    trim();
    return *this;
  }

  [[nodiscard]] Natural shiftedRight(std::size_t count) const {
    Natural result;
    const std::size_t words = count / 32;
    const std::size_t bits = count % 32;
    if (words >= size_) return result;
    for (std::size_t i = 0; i + words < size_; ++i) {
      const std::uint64_t low = limbs_[i + words];
      const std::uint64_t high = i + words + 1 < size_ ? limbs_[i + words + 1] : 0;
      result.limbs_[i] = static_cast<std::uint32_t>(((high << 32) | low) >> bits);
    }
    result.size_ = size_ - words;
    result.trim();
    return result;
  }

  friend Natural operator*(const Natural& a, const Natural& b) {
    Natural result;
    if (a.size_ == 0 || b.size_ == 0) return result;
    if (a.size_ + b.size_ > kLimbs) fail("capacity");
    for (std::size_t i = 0; i < a.size_; ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.size_; ++j) {
        const std::uint64_t t = std::uint64_t{a.limbs_[i]} * b.limbs_[j] + result.limbs_[i + j] + carry;
        result.limbs_[i + j] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      result.limbs_[i + b.size_] = static_cast<std::uint32_t>(carry);
    }
    result.size_ = a.size_ + b.size_;
    result.trim();
    return result;
  }

  friend int compare(const Natural& a, const Natural& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (std::size_t i = a.size_; i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  [[noreturn]] static void fail(const char* what) {
    std::fprintf(stderr, "exact::Natural: %s\n", what);
    std::abort();
  }
  void push(std::uint32_t limb) {
    if (size_ == kLimbs) fail("capacity");
    limbs_[size_++] = limb;
  }
  void trim() {
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
  }

  std::array<std::uint32_t, kLimbs> limbs_{};
  std::size_t size_ = 0;
};

// 5^0 to 5^kLargestPower, and for each power u ≥ 1 the 128-bit reciprocal
// floor(2^(L + 127) / 5^u), where L is the bit length of 5^u. The reciprocal only guides a
// first guess of a quotient; every quotient is then settled exactly.
class FivePowers {
 public:
  static constexpr int kLargestPower = 420;

  static const FivePowers& table() {
    static const FivePowers instance;
    return instance;
  }
  [[nodiscard]] const Natural& power(int u) const { return powers_.at(static_cast<std::size_t>(u)); }
  [[nodiscard]] const Natural& reciprocal(int u) const {
    return reciprocals_.at(static_cast<std::size_t>(u));
  }

 private:
  FivePowers() {
    Natural power(1);
    const Natural five(5);
    for (int u = 0; u <= kLargestPower; ++u) {
      powers_.push_back(power);
      reciprocals_.push_back(u == 0 ? Natural(0) : reciprocalOf(power));
      power = power * five;
    }
  }
  // Long division of 2^(L + 127) by d, one quotient bit at a time; d is no power of two.
  static Natural reciprocalOf(const Natural& d) {
    Natural remainder(1);
    remainder.shiftLeft(d.bitLength() - 1);  // below d: the quotient's bits start at 127
    Natural quotient;
    for (int position = 127; position >= 0; --position) {
      remainder.shiftLeft(1);
      quotient.shiftLeft(1);
      if (compare(remainder, d) >= 0) {
        remainder -= d;
        quotient += Natural(1);
      }
    }
    return quotient;
  }

  std::vector<Natural> powers_;
  std::vector<Natural> reciprocals_;
};

// floor(a × 2^s × 5^t), and where the fraction it drops lies against one half.
struct Scaled {
  std::uint64_t quotient = 0;
  int againstHalf = 0;  // -1 below one half (zero included), 0 exactly one half, +1 above
  bool exact = false;   // nothing dropped
  bool fits = false;    // the quotient is below 2^64; otherwise `quotient` means nothing
};

inline Scaled scale(const Natural& a, int s, int t) {
  Scaled result;
  const FivePowers& five = FivePowers::table();
  if (t > FivePowers::kLargestPower || -t > FivePowers::kLargestPower) std::abort();
  if (t >= 0) {
    Natural n = a * five.power(t);
    if (s >= 0) {
      n.shiftLeft(static_cast<std::size_t>(s));
      result.fits = n.bitLength() <= 64;
      result.quotient = n.low64();
      result.exact = true;
      result.againstHalf = -1;
      return result;
    }
    const auto j = static_cast<std::size_t>(-s);
    const Natural q = n.shiftedRight(j);
    result.fits = q.bitLength() <= 64;
    result.quotient = q.low64();
    const bool halfBit = n.bit(j - 1);
    const bool below = n.anyBitBelow(j - 1);
    result.exact = !halfBit && !below;
    result.againstHalf = !halfBit ? -1 : (below ? 1 : 0);
    return result;
  }
  // Division by 5^u (and by 2^-s when s < 0): a first guess from the reciprocal, which is
  // within one of the quotient, then the exact quotient and remainder by multiplication.
  const int u = -t;
  Natural numerator = a;
  Natural denominator = five.power(u);
  if (s >= 0) {
    numerator.shiftLeft(static_cast<std::size_t>(s));
  } else {
    denominator.shiftLeft(static_cast<std::size_t>(-s));
  }
  const Natural product = a * five.reciprocal(u);
  const auto length = static_cast<int>(five.power(u).bitLength());
  const int shift = length + 127 - s;  // a × 2^s / 5^u ≈ product × 2^(−shift)
  Natural q = product;
  if (shift >= 0) {
    q = product.shiftedRight(static_cast<std::size_t>(shift));
  } else {
    q.shiftLeft(static_cast<std::size_t>(-shift));
  }
  if (q.bitLength() > 66) return result;  // far beyond a word: does not fit
  Natural qd = q * denominator;
  int steps = 0;
  while (compare(qd, numerator) > 0) {
    q -= Natural(1);
    qd -= denominator;
    ++steps;
  }
  for (;;) {
    Natural next = qd;
    next += denominator;
    if (compare(next, numerator) > 0) break;
    qd = next;
    q += Natural(1);
    ++steps;
  }
  if (steps > 2) {
    std::fprintf(stderr, "exact::scale: the reciprocal's guess was %d away\n", steps);
    std::abort();
  }
  Natural remainder = numerator;
  remainder -= qd;
  result.fits = q.bitLength() <= 64;
  result.quotient = q.low64();
  result.exact = remainder.isZero();
  remainder.shiftLeft(1);
  result.againstHalf = compare(remainder, denominator);
  return result;
}

// floor(log2(10) × p) for |p| < 2000, from 3.32192993... = 217706 / 2^16; a guess that
// the callers correct.
inline int log2OfTenTimes(int p) { return static_cast<int>((std::int64_t{p} * 217706) >> 16); }
// floor(log10(2) × e) likewise, from 78913 / 2^18.
inline int log10OfTwoTimes(int e) { return static_cast<int>((std::int64_t{e} * 78913) >> 18); }

// The double a typed real reads as: bits and whether it overflows. `digits` are the
// mantissa's digits in order (leading zeros allowed), the value is digits × 10^exponent.
struct Reading {
  std::uint64_t bits = 0;
  bool overflow = false;
  friend bool operator==(const Reading&, const Reading&) = default;
};

inline constexpr std::uint64_t kInfinityBits = 0x7FF0000000000000;

inline Reading readDecimal(std::string_view digits, std::int64_t exponent) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  if (digits.empty()) return {};
  // The first 18 digits, extended with zeros to exactly 18.
  std::uint64_t d = 0;
  for (std::size_t i = 0; i < 18; ++i)
    d = d * 10 + (i < digits.size() ? static_cast<std::uint64_t>(digits[i] - '0') : 0);
  if (d == 0) return {};
  std::int64_t p64 = exponent + static_cast<std::int64_t>(digits.size()) - 18;
  p64 = std::clamp<std::int64_t>(p64, -346, 314);
  const auto p = static_cast<int>(p64);

  // Rounding to 64 bits: q = floor(d × 10^p × 2^s) with 2^63 ≤ q < 2^64.
  const Natural a(d);
  int s = 63 - (static_cast<int>(a.bitLength()) - 1 + log2OfTenTimes(p));
  Scaled q;
  for (int attempt = 0;; ++attempt) {
    if (attempt == 4) std::abort();
    q = scale(a, p + s, p);
    if (!q.fits) {
      --s;
    } else if ((q.quotient >> 63) == 0) {
      int length = 0;
      for (std::uint64_t v = q.quotient; v != 0; v >>= 1) ++length;
      s += 64 - length;
    } else {
      break;
    }
  }
  std::uint64_t m = q.quotient;
  const bool up = q.againstHalf > 0 || (q.againstHalf == 0 && (m & 1) != 0);
  if (up) {
    if (m == ~std::uint64_t{0}) {
      m = std::uint64_t{1} << 63;
      --s;
    } else {
      ++m;
    }
  }
  // value = m × 2^(−s), its leading bit worth 2^e.
  const int e = 63 - s;
  if (e > 1023 || (e == 1023 && m > 0xFFFFFFFFFFFFF800)) return {kInfinityBits, true};

  // Rounding to the double: units of 2^(e − 52), or of 2^−1074 below the normal range.
  const int unit = std::max(e - 52, -1074);
  const int dropped = unit - (e - 63);
  std::uint64_t kept = 0;
  if (dropped >= 65) return {};
  if (dropped == 64) {
    kept = m > (std::uint64_t{1} << 63) ? 1 : 0;
  } else {
    kept = m >> dropped;
    const std::uint64_t rest = m & ((std::uint64_t{1} << dropped) - 1);
    const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  }
  // A normal value's 53 bits carry its leading bit into the exponent field; a subnormal's
  // count (2^52 once rounded up to the smallest normal) is its bit pattern.
  if (e >= -1022) return {(static_cast<std::uint64_t>(e + 1022) << 52) + kept, false};
  return {kept, false};
}

// The 16 significant digits of a positive finite double, rounded to nearest, an exact
// halfway case to the even digit: value ≈ 0.d1…d16 × 10^k.
struct Digits16 {
  std::string digits;
  int k = 0;
};

inline Digits16 digits16(std::uint64_t bits) {
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int e = biased == 0 ? -1074 : biased - 1075;  // value = m × 2^e
  const Natural a(m);
  constexpr std::uint64_t kLow = 1000000000000000;  // 10^15
  constexpr std::uint64_t kHigh = kLow * 10;
  int k = log10OfTwoTimes(static_cast<int>(a.bitLength()) - 1 + e) + 1;
  Scaled q;
  for (int attempt = 0;; ++attempt) {
    if (attempt == 4) std::abort();
    q = scale(a, e + 16 - k, 16 - k);  // floor(value × 10^(16 − k))
    if (!q.fits || q.quotient >= kHigh) {
      ++k;
    } else if (q.quotient < kLow) {
      --k;
    } else {
      break;
    }
  }
  std::uint64_t n = q.quotient;
  if (q.againstHalf > 0 || (q.againstHalf == 0 && (n & 1) != 0)) ++n;
  if (n == kHigh) {
    n = kLow;
    ++k;
  }
  Digits16 result;
  result.digits = std::to_string(n);
  result.k = k;
  return result;
}

// The text of a double edited in the double format (24 columns, 15 decimals, 3 exponent
// digits): d.ddd…E±kkk, or the fixed form with k integer digits for 1 ≤ k ≤ 7. Zero of
// either sign has no sign and the exponent form. Finite values only.
inline std::string editDouble(std::uint64_t bits) {
  const bool negative = (bits >> 63) != 0;
  const std::uint64_t magnitude = bits & ~(std::uint64_t{1} << 63);
  if (magnitude == 0) return "0.000000000000000E+000";
  const Digits16 d = digits16(magnitude);
  std::string text = negative ? "-" : "";
  if (d.k >= 1 && d.k <= 7) {
    std::string shown = d.digits + std::string(static_cast<std::size_t>(d.k) + 15 - 16, '0');
    text += shown.substr(0, static_cast<std::size_t>(d.k));
    text += '.';
    text += shown.substr(static_cast<std::size_t>(d.k));
    return text;
  }
  const int exponent = d.k - 1;
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%03d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  text += d.digits.substr(0, 1);
  text += '.';
  text += d.digits.substr(1);
  text += tail;
  return text;
}

}  // namespace testg::testing::exact
