#pragma once
// Runs a function when the scope ends, however it ends (normally or through
// an exception): the clean-up that must follow a piece of work.
#include <utility>

namespace platform {

template <class Function>
class ScopeExit {
public:
  explicit ScopeExit(Function Action) : Action_(std::move(Action)) {}
  ~ScopeExit() { Action_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

private:
  Function Action_;
};

}  // namespace platform
