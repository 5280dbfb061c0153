/*
 * Tests COM-style reference counting for interfaces: GUID parsing, QueryInterface, and the two
 * lifetimes of TInterfaceImp objects. A self-freeing object such as TGreeter starts at count 0 and
 * is destroyed when its last TInterfacePtr reference goes. An owned object such as TOwnedStream,
 * based on TInterfaceClassImp, starts at 1 for its owner and is destroyed only by
 * TInterfaceImp::Free, which throws or reports through the message-box hook while other references
 * remain. The fixture resets the Destroyed counter and collects message texts, so each test can
 * check deaths and messages.
 */
#include "PluginEngine/InterfaceFactoryInt.h"
#include "PluginEngine/InterfaceImp.h"

#include <gtest/gtest.h>

#include "Platform/Core/Hooks.h"

namespace {

// IInterface is a virtual base, so a class implementing several interfaces has a single IInterface
// subobject.
struct IGreeter : virtual IInterface {
  static constexpr TGUID IID = TGUID::FromString("{0C254EEE-FF18-4029-BA52-188AFA2900C9}");
  virtual std::string Greet() = 0;
};
struct ICounter : virtual IInterface {
  static constexpr TGUID IID = TGUID::FromString("{388831ff-7e33-441b-8db6-9565821da250}");
  virtual int Next() = 0;
};
struct IUnused : virtual IInterface {
  static constexpr TGUID IID = TGUID::FromString("47222277-2867-4270-A66F-091521AB0B5E");
};

// Counts destructor runs; InterfaceTest::SetUp resets it to 0.
int Destroyed = 0;

// Implements two interfaces over one count.
class TGreeter : public TInterfaceImp, public IGreeter, public ICounter {
public:
  ~TGreeter() override { ++Destroyed; }
  std::string Greet() override { return "Hallo"; }
  // N_ starts at 0, so the first Next returns 1.
  int Next() override { return ++N_; }

protected:
  // Maps each known IID to the matching subobject pointer, and hands any other IID to the base
  // class.
  void* GetInterface(const TGUID& InterfaceID) override {
    if (InterfaceID == IGreeter::IID) return static_cast<IGreeter*>(this);
    if (InterfaceID == ICounter::IID) return static_cast<ICounter*>(this);
    return TInterfaceImp::GetInterface(InterfaceID);
  }

private:
  int N_ = 0;
};

class InterfaceTest : public testing::Test {
protected:
  void SetUp() override {
    Destroyed = 0;
    // Collects message texts instead of showing a box; TearDown removes the hook so it never calls
    // into a destroyed fixture.
    platform::SetMessageBoxHook([this](const std::string& Text) { Messages.push_back(Text); });
  }
  void TearDown() override { platform::SetMessageBoxHook(nullptr); }
  std::vector<std::string> Messages;
};

}  // namespace

// Global, so that its class name reads as a class of the system does.
class TOwnedStream : public TInterfaceClassImp, public IGreeter {
public:
  ~TOwnedStream() override { ++Destroyed; }
  std::string Greet() override { return "Stream"; }

protected:
  void* GetInterface(const TGUID& InterfaceID) override {
    if (InterfaceID == IGreeter::IID) return static_cast<IGreeter*>(this);
    return TInterfaceClassImp::GetInterface(InterfaceID);
  }
};

TEST(Guid, ParsesAndPrintsIdentities) {
  constexpr TGUID G = TGUID::FromString("{80E9A2DD-9D90-49DA-AD77-343238EBBD13}");
  // Checked at compile time: D1, D2 and D3 are the first three groups, and D4 holds the remaining
  // 16 digits as 8 bytes.
  static_assert(G.D1 == 0x80E9A2DD && G.D2 == 0x9D90 && G.D3 == 0x49DA && G.D4[0] == 0xAD && G.D4[7] == 0x13);
  EXPECT_EQ(G.ToString(), "{80E9A2DD-9D90-49DA-AD77-343238EBBD13}");
  EXPECT_EQ(IInterface::IID.ToString(), "{00000000-0000-0000-C000-000000000046}");
  EXPECT_NE(IGreeter::IID, ICounter::IID);
  // Rejects empty input, a digit short, a non-hex character and a wrong separator, each with
  // invalid_argument.
  for (const char* Bad : {"", "{80E9A2DD-9D90-49DA-AD77-343238EBBD1}", "80E9A2DD-9D90-49DA-AD77-343238EBBD1G",
                          "{80E9A2DD+9D90-49DA-AD77-343238EBBD13}"})
    EXPECT_THROW(TGUID::FromString(Bad), std::invalid_argument) << Bad;
}

TEST_F(InterfaceTest, SelfFreeingObjectDiesWithItsLastReference) {
  TGreeter* Raw = new TGreeter;
  // A self-freeing object starts with no references; the first TInterfacePtr raises the count to
  // 1.
  EXPECT_EQ(Raw->RefCount(), 0);
  {
    TInterfacePtr<IGreeter> G(Raw);
    EXPECT_EQ(Raw->RefCount(), 1);
    // A successful Query adds a reference, giving 2. A failed one returns an empty pointer and
    // adds nothing.
    TInterfacePtr<ICounter> C = G.Query<ICounter>();
    ASSERT_TRUE(C);
    EXPECT_EQ(C->Next(), 1);
    EXPECT_EQ(Raw->RefCount(), 2);
    EXPECT_FALSE(G.Query<IUnused>());
    C.Reset();
    TInterfacePtr<IInterface> Base = G;  // a copy adds a reference
    EXPECT_EQ(Raw->RefCount(), 2);
    Base.Reset();
    EXPECT_EQ(Destroyed, 0);
  }
  // Leaving the block drops the last reference, and the object destroys itself.
  EXPECT_EQ(Destroyed, 1);
}

TEST_F(InterfaceTest, QueryInterfaceAnswersNoInterface) {
  TOwnedStream S;
  void* Obj = &S;
  // On failure the out pointer is set to nullptr, even though it held &S before.
  EXPECT_EQ(S.QueryInterface(IUnused::IID, &Obj), E_NOINTERFACE);
  EXPECT_EQ(E_NOINTERFACE, static_cast<HRESULT>(0x80004002u));
  EXPECT_EQ(Obj, nullptr);
  // An owned object starts at 1, the reference held by its owner.
  EXPECT_EQ(S.RefCount(), 1);
  ASSERT_EQ(S.QueryInterface(IGreeter::IID, &Obj), S_OK);
  EXPECT_EQ(S.RefCount(), 2);
  EXPECT_EQ(static_cast<IGreeter*>(Obj)->Greet(), "Stream");
  // Release returns the new count: back to 1, and an owned object is not destroyed by release.
  EXPECT_EQ(static_cast<IGreeter*>(Obj)->Release(), 1);
}

TEST_F(InterfaceTest, OwnedObjectRefusesToBeFreedWhileReferenced) {
  auto* S = new TOwnedStream;
  EXPECT_EQ(S->RefCount(), 1);
  TInterfacePtr<IGreeter> Ref(S);
  try {
    // Free throws EInterfaceError while a second reference exists; the message names the count (2)
    // and the class, and the object stays alive.
    TInterfaceImp::Free(S);
    FAIL();
  } catch (const EInterfaceError& E) {
    EXPECT_STREQ(E.what(), "Interface wird noch referenziert! 2 TOwnedStream");
  }
  EXPECT_EQ(Destroyed, 0);
  EXPECT_EQ(Ref->Greet(), "Stream");  // still alive
  Ref.Reset();                        // back to its own count: releasing never frees it
  EXPECT_EQ(S->RefCount(), 1);
  EXPECT_EQ(Destroyed, 0);
  TInterfaceImp::Free(S);
  EXPECT_EQ(Destroyed, 1);
}

TEST_F(InterfaceTest, OwnerDeleterLeavesAReferencedObjectAliveAndSaysSo) {
  TInterfacePtr<IGreeter> Ref;
  {
    // The deleter runs the same check as Free but reports through the message hook instead of
    // throwing.
    std::unique_ptr<TOwnedStream, TFreeInterfaceObject> Owner(new TOwnedStream);
    Ref = Owner.get();
  }
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].rfind("Interface wird noch referenziert! 2 ", 0), 0u);
  EXPECT_EQ(Ref->Greet(), "Stream");
  // What is left can still be freed by whoever holds it last.
  IGreeter* Raw = Ref.Get();
  Ref.Reset();
  // The raw pointer is still valid after Reset because releasing never destroys an owned object;
  // Free then does.
  TInterfaceImp::Free(dynamic_cast<TInterfaceImp*>(Raw));
  EXPECT_EQ(Destroyed, 1);
}

TEST_F(InterfaceTest, KeptAliveObjectSurvivesItsReferences) {
  auto* G = new TGreeter;
  {
    TInterfacePtr<IGreeter> Ref(G);
    // KeepInterfaceAlive adds a reference that outlives Ref, so after the block the count is 1 and
    // the object lives.
    KeepInterfaceAlive(Ref);
  }
  EXPECT_EQ(Destroyed, 0);
  EXPECT_EQ(G->RefCount(), 1);
  G->Release();  // the owner drops the extra reference and with it the object
  EXPECT_EQ(Destroyed, 1);
}

TEST_F(InterfaceTest, ConstructionGuardProtectsAnObjectLendingItself) {
  struct TLender : TInterfaceImp {
    TLender() {
      // Without the guard, the temporary reference dropping back to 0 would free the half-built
      // object; afterwards the count is 0 again.
      TConstructionGuard Guard(*this);
      TInterfacePtr<IInterface> Temporary(static_cast<IInterface*>(this));
    }
    ~TLender() override { ++Destroyed; }
  };
  auto* L = new TLender;
  EXPECT_EQ(Destroyed, 0);
  EXPECT_EQ(L->RefCount(), 0);
  TInterfaceImp::Free(L);
  EXPECT_EQ(Destroyed, 1);
}

TEST_F(InterfaceTest, MissingFactoryShowsItsMessageThenFailsTheAssertion) {
  // Each check with no factory shows the message once and answers false.
  EXPECT_FALSE(InterfaceFactoryAssigned());
  EXPECT_FALSE(InterfaceFactoryAssigned());
  EXPECT_EQ(Messages,
            (std::vector<std::string>{"InterfaceFactory has not been set!", "InterfaceFactory has not been set!"}));
  Messages.clear();
  try {
    // Shows the message once more, then throws EAssertionFailed carrying the text, module and
    // line.
    GetInterfaceFactory();
    FAIL();
  } catch (const EAssertionFailed& E) {
    EXPECT_EQ(E.Text(), "InterfaceFactory has not been set!");
    EXPECT_EQ(E.Module(), "InterfaceFactoryInt");
    EXPECT_EQ(E.Line(), 216);
  }
  EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(InterfaceTest, InstalledFactoryIsAnswered) {
  struct TFactory : TInterfaceImp, IInterfaceFactory {
    HRESULT CreateInterface(const TGUID& InterfaceID, void** Obj) override {
      // Each call makes a new TGreeter; its first reference comes from QueryInterface, and Adopt
      // below takes it over without adding another.
      return (new TGreeter)->QueryInterface(InterfaceID, Obj);
    }
    void* GetInterface(const TGUID& InterfaceID) override {
      if (InterfaceID == IInterfaceFactory::IID) return static_cast<IInterfaceFactory*>(this);
      return TInterfaceImp::GetInterface(InterfaceID);
    }
  };
  SetInterfaceFactory(TInterfacePtr<IInterfaceFactory>(new TFactory));
  EXPECT_TRUE(InterfaceFactoryAssigned());
  void* Obj = nullptr;
  ASSERT_EQ(GetInterfaceFactory()->CreateInterface(IGreeter::IID, &Obj), S_OK);
  auto Greeter = TInterfacePtr<IGreeter>::Adopt(static_cast<IGreeter*>(Obj));
  EXPECT_EQ(Greeter->Greet(), "Hallo");
  // Resetting to null leaves no factory for later tests, and no message is shown for it.
  SetInterfaceFactory(nullptr);
  EXPECT_TRUE(Messages.empty());
  EXPECT_FALSE(InterfaceFactoryAssigned());
}
