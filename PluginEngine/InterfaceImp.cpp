/*
 * Provides the reference counting, the interface lookup, identity text and checked destruction for
 * interface objects. QueryInterface asks the virtual GetInterface and adds a reference on success.
 * Release deletes only when the count reaches zero and the class allows it. Free and the
 * unique_ptr deleter refuse to delete an object that is still referenced.
 */
#include "PluginEngine/InterfaceImp.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "Platform/Core/Hooks.h"

std::string TGUID::ToString() const {
  // 38 characters of braces, hex and dashes, plus the terminating null.
  char Text[39];
  std::snprintf(Text, sizeof Text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3, D4[0], D4[1],
                D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
  return Text;
}

HRESULT TInterfaceImp::QueryInterface(const TGUID& InterfaceID, void** Obj) {
  // With no place to write, nothing is stored.
  if (!Obj) return E_NOINTERFACE;
  void* Found = GetInterface(InterfaceID);
  if (!Found) {
    *Obj = nullptr;
    return E_NOINTERFACE;
  }
  // The caller receives one counted reference, which TInterfacePtr::Adopt takes over without
  // adding another.
  AddRef();
  *Obj = Found;
  return S_OK;
}

void* TInterfaceImp::GetInterface(const TGUID& InterfaceID) {
  if (InterfaceID == IInterface::IID) return static_cast<IInterface*>(this);
  return nullptr;
}

std::int32_t TInterfaceImp::AddRef() { return ++RefCount_; }

std::int32_t TInterfaceImp::Release() {
  const std::int32_t Count = --RefCount_;
  // The count comes from the decrement itself, not a reload, so of several concurrent releases
  // only the one reaching zero deletes.
  if (Count == 0 && FreesOnLastRelease()) delete this;
  return Count;
}

std::string TInterfaceImp::ClassName() const {
  const char* Mangled = typeid(*this).name();
  int Status = 0;
  // The buffer from __cxa_demangle is malloc'd and is freed here. On failure the mangled name is
  // returned.
  std::unique_ptr<char, decltype(&std::free)> Demangled(abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status),
                                                        &std::free);
  return Status == 0 && Demangled ? std::string(Demangled.get()) : std::string(Mangled);
}

void TInterfaceImp::CheckNotReferenced() const {
  const std::int32_t Count = RefCount_.load();
  // The expected count is 0 for TInterfaceImp and 1 for TInterfaceClassImp, which holds its own
  // count.
  if (Count != UnreferencedCount())
    throw EInterfaceError("Interface wird noch referenziert! " + std::to_string(Count) + " " + ClassName());
}

void TInterfaceImp::Free(TInterfaceImp* Object) {
  if (!Object) return;
  Object->CheckNotReferenced();
  delete Object;
}

void TFreeInterfaceObject::operator()(TInterfaceImp* Object) const noexcept {
  try {
    // EInterfaceError derives from runtime_error, so a failed check is caught below and the object
    // stays alive.
    TInterfaceImp::Free(Object);
  } catch (const std::exception& Error) {
    platform::ShowMessageBox(Error.what());
  }
}

void KeepInterfaceAlive(IInterface* Ref) {
  // This reference is never released.
  if (Ref) Ref->AddRef();
}
