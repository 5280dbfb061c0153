/*
 * Holds one process-wide interface factory reference. SetInterfaceFactory replaces it. When none
 * is set, InterfaceFactoryAssigned shows a message box, and GetInterfaceFactory then throws.
 */
#include "PluginEngine/InterfaceFactoryInt.h"

#include <utility>

#include "Platform/Core/Hooks.h"

namespace {

constexpr const char* NotSetMessage = "InterfaceFactory has not been set!";

TInterfacePtr<IInterfaceFactory>& InterfaceFactory() {
  // A function-local static is built on first use, so it is ready whatever the order of static
  // initialization.
  static TInterfacePtr<IInterfaceFactory> Factory;
  return Factory;
}

}  // namespace

void SetInterfaceFactory(TInterfacePtr<IInterfaceFactory> Factory) { InterfaceFactory() = std::move(Factory); }

bool InterfaceFactoryAssigned() {
  if (InterfaceFactory()) return true;
  platform::ShowMessageBox(NotSetMessage);
  return false;
}

TInterfacePtr<IInterfaceFactory> GetInterfaceFactory() {
  // The message box has already been shown when this throws.
  if (!InterfaceFactoryAssigned()) throw EAssertionFailed(NotSetMessage, "InterfaceFactoryInt", 216);
  return InterfaceFactory();
}
