#pragma once
// Limits that keep loading a damaged or hostile presentation linear in its
// size.
#include <cstdint>

// The read budget of one load: twice the file's size plus 64 KiB.
std::int64_t LoadReadBudget(std::int64_t FileSize);
// "Stream-Lesefehler".
[[noreturn]] void ThrowLoadReadError();
