#!/usr/bin/env python3
"""The p-value of the G test, computed apart from the program, with far more digits.

For a test of size n with statistic G (a double), the reference follows the textbook
closed forms of Student's t distribution with n - 2 degrees of freedom literally:
t = sqrt(n (n-2) G^2 / ((n-1)^2 - n G^2)), theta = atan(t / sqrt(n-2)),
P(|T| < t) as the finite sum in sin(theta) and cos(theta) (with theta itself for odd
degrees), P(T > t) = (1 - P(|T| < t)) / 2 and p = min(1, n P(T > t)); p = 0 where
(n-1)^2 - n G^2 <= 0. The difference (n-1)^2 - n G^2 is formed in exact rationals, the
rest in decimal arithmetic with enough digits that the subtraction 1 - P(|T| < t) keeps
more than a hundred: p is never below 1e-420 for a double G and n <= 25.

Prints one line per case: "g", what the case shows, n, G, the double nearest p, the other double on the far
side of p from it (the same double when p is that double exactly), and whether p is
exact ("1") or an upper bound ("0"), each double in Python's float.hex form. Then lines
"angle", "subnormal" or "angle", n, cos^2(theta), nearest, other: p at values of cos^2(theta) below any that a
double G gives, where p is subnormal or below the smallest subnormal.

    tools/p_value_reference.py > tests/stats/p_value_reference.txt
    tools/p_value_reference.py --check tests/stats/p_value_reference.txt
"""

import decimal
import math
import sys
from decimal import Decimal
from fractions import Fraction

DIGITS = 540
decimal.getcontext().prec = DIGITS

# The table of critical values, level 0.05 beside level 0.01, by sample size.
CRITICAL = {
    3: (1.153, 1.154), 4: (1.463, 1.492), 5: (1.672, 1.749), 6: (1.822, 1.944),
    7: (1.938, 2.097), 8: (2.032, 2.221), 9: (2.109, 2.323), 10: (2.176, 2.410),
    11: (2.234, 2.485), 12: (2.285, 2.550), 13: (2.331, 2.608), 14: (2.371, 2.659),
    15: (2.408, 2.705), 16: (2.443, 2.747), 17: (2.475, 2.785), 18: (2.504, 2.821),
    19: (2.531, 2.854), 20: (2.557, 2.884), 21: (2.580, 2.912), 22: (2.603, 2.939),
    23: (2.624, 2.963), 24: (2.644, 2.987), 25: (2.662, 3.009),
}


def arctan_small(y):
    """atan(y) for 0 <= y <= 1/8 by its Taylor series."""
    eps = Decimal(10) ** -(DIGITS + 5)
    total, term, y2, k = Decimal(0), y, y * y, 1
    while abs(term) > eps:
        total += term / k
        term *= -y2
        k += 2
    return total


def arctan(y):
    """atan(y) for y >= 0: atan(y) = pi/2 - atan(1/y) above 1, then halvings."""
    if y > 1:
        return PI / 2 - arctan(1 / y)
    halvings = 0
    while y > Decimal(1) / 8:
        y = y / (1 + (1 + y * y).sqrt())
        halvings += 1
    return arctan_small(y) * (2 ** halvings)


# Machin: pi = 16 atan(1/5) - 4 atan(1/239).
PI = 16 * arctan_small(Decimal(1) / 5) - 4 * arctan_small(Decimal(1) / 239)


def decimal_of(q):
    return Decimal(q.numerator) / Decimal(q.denominator)


def tail_p(n, tan_theta):
    """min(1, n P(T > t)) with n - 2 degrees of freedom, tan(theta) = t / sqrt(n - 2)."""
    nu = n - 2
    theta = arctan(tan_theta)
    cos = 1 / (1 + tan_theta * tan_theta).sqrt()
    sin = tan_theta * cos
    if nu % 2 == 1:
        # (2/pi) [theta + sin (cos + 2/3 cos^3 + ... + (2.4...(nu-3))/(1.3...(nu-2)) cos^(nu-2))]
        total, term = Decimal(0), cos
        for k in range(1, nu - 1, 2):
            total += term
            term = term * cos * cos * (k + 1) / (k + 2)
        inside = 2 / PI * (theta + sin * total)
    else:
        # sin [1 + 1/2 cos^2 + (1.3)/(2.4) cos^4 + ... + (1.3...(nu-3))/(2.4...(nu-2)) cos^(nu-2)]
        total, term = Decimal(0), Decimal(1)
        for k in range(1, nu, 2):
            total += term
            term = term * cos * cos * k / (k + 1)
        inside = sin * total
    return min(Decimal(1), n * (1 - inside) / 2)


def p_value(n, g):
    """The exact p-value (a Decimal) and whether it is exact rather than a bound."""
    G = Fraction(g)
    deficit = (n - 1) ** 2 - n * G * G
    exact = 2 * n * G * G >= (n - 1) * (n - 2)
    if deficit <= 0:
        return Decimal(0), exact
    nu = n - 2
    t = (decimal_of(n * nu * G * G / deficit)).sqrt()
    return tail_p(n, t / Decimal(nu).sqrt()), exact


def angle_p(n, cos2):
    """The p-value at cos^2(theta) = cos2 (a double), smaller than any double G reaches."""
    x = Decimal(cos2)
    return tail_p(n, ((1 - x) / x).sqrt())


def brackets(value):
    """The double nearest value, and the double on value's other side of it."""
    nearest = float(value)
    exact = Decimal(nearest)
    if exact < value:
        return nearest, math.nextafter(nearest, math.inf)
    if exact > value:
        return nearest, math.nextafter(nearest, 0.0)
    return nearest, nearest


def largest_g(n):
    """The largest double G with (n-1)^2 - n G^2 > 0."""
    g = (n - 1) / math.sqrt(n)
    while (n - 1) ** 2 - n * Fraction(g) ** 2 <= 0:
        g = math.nextafter(g, 0.0)
    while (n - 1) ** 2 - n * Fraction(math.nextafter(g, math.inf)) ** 2 > 0:
        g = math.nextafter(g, math.inf)
    return g


def exactness_bound(n):
    """The smallest double G with 2 n G^2 >= (n-1)(n-2)."""
    g = math.sqrt((n - 1) * (n - 2) / (2 * n))
    while 2 * n * Fraction(g) ** 2 >= (n - 1) * (n - 2):
        g = math.nextafter(g, 0.0)
    while 2 * n * Fraction(g) ** 2 < (n - 1) * (n - 2):
        g = math.nextafter(g, math.inf)
    return g


def cases(n):
    """(G, what it shows) for size n, in increasing G."""
    top = largest_g(n)
    bound = exactness_bound(n)
    low = math.sqrt((n - 1) / n)  # the smallest G of a sample: its deviations all equal
    named = {
        CRITICAL[n][0]: "critical-0.05",
        CRITICAL[n][1]: "critical-0.01",
        math.nextafter(bound, 0.0): "below-exactness",
        bound: "exactness",
        top: "below-largest",
        math.nextafter(top, math.inf): "largest",
        0.0: "zero",
    }
    sweep = {low + (top - low) * i / 64 for i in range(65)}
    sweep |= {top * (1 - 2.0 ** -k) for k in range(1, 53)}
    sweep |= {math.nextafter(top, 0.0)}
    found = dict((g, "sweep") for g in sweep if g not in named)
    found.update(named)
    return sorted(found.items())


# cos^2(theta) where p is near the smallest normal double, subnormal, and below half the
# smallest subnormal, for the most degrees of freedom of each parity.
ANGLES = {
    24: [1e-27, 4e-28, 1.5e-28, 6e-29, 3e-29, 1e-29, 1e-30],
    25: [1e-26, 3e-27, 1e-27, 4e-28, 1.5e-28, 6e-29, 1e-29],
}


def lines():
    for n in range(3, 26):
        for g, what in cases(n):
            p, exact = p_value(n, g)
            nearest, other = brackets(p)
            yield f"g {what} {n} {g.hex()} {nearest.hex()} {other.hex()} {1 if exact else 0}"
    for n, angles in ANGLES.items():
        for cos2 in angles:
            nearest, other = brackets(angle_p(n, cos2))
            what = "subnormal" if 0 < nearest < 2.0 ** -1022 else "angle"
            yield f"angle {what} {n} {cos2.hex()} {nearest.hex()} {other.hex()}"


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], encoding="ascii") as file:
            kept = file.read().splitlines()
        for number, (made, held) in enumerate(zip(lines(), kept), 1):
            if made != held:
                print(f"{sys.argv[2]}:{number}: {held!r}, the reference gives {made!r}")
                return 1
        if len(list(lines())) != len(kept):
            print(f"{sys.argv[2]}: {len(kept)} lines, the reference gives another number")
            return 1
        return 0
    for line in lines():
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
