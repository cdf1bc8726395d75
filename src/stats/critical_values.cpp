/*
 * Keeps the critical values as constant rows and spreads them into the caller's two tables,
 * indexed directly by sample size; this load must come before the first lookup by the G test.
 */
#include <array>
#include <cstdint>

#include "stats/stats.h"

namespace testg::stats {

namespace {

// Critical values of G by sample size 3 to 25, level 0.05 beside level 0.01.
struct CriticalValueRow {
  std::int32_t n;
  double at05;
  double at01;
};
// In every row the 0.01 value is the larger, so a G that reaches it also reaches the 0.05 one; at
// n = 10, G = 2.3 reaches 2.176 but not 2.410.
constexpr std::array<CriticalValueRow, kMaxSize - kMinSize + 1> kCriticalValues{{
    {3, 1.153, 1.154},  {4, 1.463, 1.492},  {5, 1.672, 1.749},  {6, 1.822, 1.944},  {7, 1.938, 2.097},
    {8, 2.032, 2.221},  {9, 2.109, 2.323},  {10, 2.176, 2.410}, {11, 2.234, 2.485}, {12, 2.285, 2.550},
    {13, 2.331, 2.608}, {14, 2.371, 2.659}, {15, 2.408, 2.705}, {16, 2.443, 2.747}, {17, 2.475, 2.785},
    {18, 2.504, 2.821}, {19, 2.531, 2.854}, {20, 2.557, 2.884}, {21, 2.580, 2.912}, {22, 2.603, 2.939},
    {23, 2.624, 2.963}, {24, 2.644, 2.987}, {25, 2.662, 3.009},
}};

}  // namespace

void loadCriticalValues(CriticalValueTables& tables) {
  // Sizes 1 and 2 are never tested; their entries stay 0.
  tables.level05[1] = 0.0;
  tables.level05[2] = 0.0;
  for (const CriticalValueRow& row : kCriticalValues) tables.level05[row.n] = row.at05;
  tables.level01[1] = 0.0;
  tables.level01[2] = 0.0;
  for (const CriticalValueRow& row : kCriticalValues) tables.level01[row.n] = row.at01;
}

// No range check on n: it must be a loaded size. Callers flag a G equal to the result too.
double criticalValue(const CriticalValueTables& tables, SignificanceLevel level, std::int32_t n) {
  return tables.forLevel(level)[n];
}

}  // namespace testg::stats
