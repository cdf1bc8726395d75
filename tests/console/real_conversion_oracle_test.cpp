// The reading of typed reals and the editing of doubles against an exact model written
// apart from them (exact_decimal.h), on the two seeded streams of real_conversion_oracle.h.
// Each stream's digest, the same on every target for a given number of cases, shows that
// a build for another machine saw the same stream and gave the same bits. The number of
// cases of each stream is the environment variable TESTG_ORACLE_CASES when set, else the
// macro of that name that tests/CMakeLists.txt defines (smaller in a sanitizer build).

#include "real_conversion_oracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testg::console {
namespace {

long caseCount() {
  if (const char* text = std::getenv("TESTG_ORACLE_CASES")) return std::strtol(text, nullptr, 10);
  return TESTG_ORACLE_CASES;
}

// Each described mismatch as a failure of its own, then the counts and the digest.
void expectStream(const oracle::StreamResult& result, std::uint64_t oracle::KnownDigests::*digestOf) {
  for (const std::string& mismatch : result.firstMismatches) ADD_FAILURE() << mismatch;
  EXPECT_EQ(result.mismatches, 0);
  EXPECT_EQ(result.modelMismatches, 0);
  if (const oracle::KnownDigests* known = oracle::knownDigests(result.cases)) {
    EXPECT_EQ(result.digest, known->*digestOf)
        << oracle::hex(result.digest) << " for " << result.cases << " cases";
  } else {
    std::printf("no known digest for %ld cases: %s\n", result.cases, oracle::hex(result.digest).c_str());
  }
}

TEST(RealConversionOracle, TypedRealsReadAsTheExactModelSays) {
  expectStream(oracle::readTypedReals(caseCount()), &oracle::KnownDigests::decimal);
}

TEST(RealConversionOracle, EditedDoublesShowTheirSixteenDigitsAndReadBack) {
  expectStream(oracle::editAndReadBack(caseCount()), &oracle::KnownDigests::edit);
}

}  // namespace
}  // namespace testg::console
