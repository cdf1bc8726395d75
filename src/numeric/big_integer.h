#pragma once

// Internal to the numeric subsystem: a small unsigned big integer of fixed capacity,
// on the stack, for the exact path of decimal conversion. It offers just what that
// path needs: multiplication by a word, comparison, subtraction, doubling, and
// reading bits.

#include <array>
#include <cstddef>
#include <cstdint>

#include "numeric/uint128.h"

namespace testg::numeric::detail {

template <std::size_t Limbs>
class BigInteger {
 public:
  static constexpr std::size_t kCapacityBits = Limbs * 64;

  constexpr BigInteger() = default;
  constexpr explicit BigInteger(std::uint64_t value) {
    limbs_[0] = value;
    size_ = value != 0 ? 1 : 0;
  }

  [[nodiscard]] constexpr bool isZero() const { return size_ == 0; }

  [[nodiscard]] constexpr std::size_t bitLength() const {
    if (size_ == 0) return 0;
    return (size_ - 1) * 64 + (64 - static_cast<std::size_t>(__builtin_clzll(limbs_[size_ - 1])));
  }

  [[nodiscard]] constexpr bool bit(std::size_t index) const {
    const std::size_t limb = index / 64;
    return limb < size_ && ((limbs_[limb] >> (index % 64)) & 1) != 0;
  }

  // Set once an operation needed more than the capacity; the value is then truncated.
  // The callers' bounds exclude that, and compile-time checks confirm them.
  [[nodiscard]] constexpr bool overflowed() const { return overflowed_; }

  // this ×= factor
  constexpr void multiplyWord(std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      // At most (2^64 − 1)² + 2^64 − 1 < 2^128: no carry is lost.
      const Uint128 product = add128(multiply64To128(limbs_[i], factor), Uint128{0, carry});
      limbs_[i] = product.low;
      carry = product.high;
    }
    if (factor == 0) size_ = 0;
    push(carry);
  }

  // this = 2 × this + lowBit
  constexpr void doublePlus(bool lowBit) {
    std::uint64_t carry = lowBit ? 1 : 0;
    for (std::size_t i = 0; i < size_; ++i) {
      const std::uint64_t next = limbs_[i] >> 63;
      limbs_[i] = (limbs_[i] << 1) | carry;
      carry = next;
    }
    push(carry);
  }

  friend constexpr int compare(const BigInteger& a, const BigInteger& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (std::size_t i = a.size_; i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

  // this −= other, for other ≤ this.
  constexpr void subtract(const BigInteger& other) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      const std::uint64_t subtrahend = i < other.size_ ? other.limbs_[i] : 0;
      const std::uint64_t difference = limbs_[i] - subtrahend - borrow;
      borrow = (limbs_[i] < subtrahend || (limbs_[i] == subtrahend && borrow != 0)) ? 1 : 0;
      limbs_[i] = difference;
    }
    while (size_ > 0 && limbs_[size_ - 1] == 0) --size_;
  }

  // The 128 bits from bit `low` upwards, sticky when any bit below `low` is set.
  [[nodiscard]] constexpr StickyUint128 bitsFrom(std::size_t low) const {
    StickyUint128 result;
    for (std::size_t i = 0; i < 64; ++i) {
      if (bit(low + i)) result.value.low |= std::uint64_t{1} << i;
      if (bit(low + 64 + i)) result.value.high |= std::uint64_t{1} << i;
    }
    for (std::size_t i = 0; i < low && !result.sticky; ++i) result.sticky = bit(i);
    return result;
  }

 private:
  // Appends a carry out of the top limb.
  constexpr void push(std::uint64_t carry) {
    if (carry == 0) return;
    if (size_ == Limbs) {
      overflowed_ = true;
      return;
    }
    limbs_[size_++] = carry;
  }

  std::array<std::uint64_t, Limbs> limbs_{};
  std::size_t size_ = 0;  // limbs in use; the top one is nonzero
  bool overflowed_ = false;
};

}  // namespace testg::numeric::detail
