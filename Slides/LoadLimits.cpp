/*
 * Budget for value reads of one load, and its read error.
 */
#include "Slides/LoadLimits.h"

#include <algorithm>

#include "CKS/Streams.h"

// A negative size counts as 0: 1000 bytes gives 2000 + 65536 = 67536.
std::int64_t LoadReadBudget(std::int64_t FileSize) { return 2 * std::max<std::int64_t>(FileSize, 0) + 64 * 1024; }

void ThrowLoadReadError() { throw EReadError(); }
