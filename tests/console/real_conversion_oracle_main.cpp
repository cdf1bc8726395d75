// The real-conversion oracle on its own, without GoogleTest, for targets that have no
// test suite (wasm32 under a WASI host): runs both streams of real_conversion_oracle.h
// for the number of cases given, prints one line per stream (its cases, its mismatches
// and its digest) and the first few mismatches, and exits with status 1 when a case
// mismatches or a digest differs from the known one for that number of cases (a number
// without known digests checks every case all the same).
// Usage: real_conversion_oracle CASES

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "real_conversion_oracle.h"

namespace {

using testg::console::oracle::KnownDigests;
using testg::console::oracle::StreamResult;

// Prints the stream's line and its described mismatches; true when the stream passed.
bool report(const char* name, const StreamResult& result, const KnownDigests* known,
            std::uint64_t KnownDigests::*digestOf) {
  const std::string digest = testg::console::oracle::hex(result.digest);
  std::printf("%s: %ld cases, %d mismatches, digest %s", name, result.cases,
              result.mismatches + result.modelMismatches, digest.c_str());
  bool passed = result.mismatches == 0 && result.modelMismatches == 0;
  if (known == nullptr) {
    std::printf(" (no known digest for %ld cases)\n", result.cases);
  } else if (result.digest == known->*digestOf) {
    std::printf(" (known)\n");
  } else {
    std::printf(" (expected %s)\n", testg::console::oracle::hex(known->*digestOf).c_str());
    passed = false;
  }
  for (const std::string& mismatch : result.firstMismatches) std::printf("  %s\n", mismatch.c_str());
  return passed;
}

}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  const long cases = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
  if (argc != 2 || end == argv[1] || *end != '\0' || cases <= 0) {
    std::fprintf(stderr, "usage: real_conversion_oracle CASES\n");
    return 2;
  }
  const KnownDigests* known = testg::console::oracle::knownDigests(cases);
  const bool typed =
      report("typed reals", testg::console::oracle::readTypedReals(cases), known, &KnownDigests::decimal);
  const bool edited =
      report("edited doubles", testg::console::oracle::editAndReadBack(cases), known, &KnownDigests::edit);
  return typed && edited ? 0 : 1;
}
