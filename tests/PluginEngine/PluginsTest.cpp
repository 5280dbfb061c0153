/*
 * Tests the plugin class system. Each plugin class has a metaclass object, reached through
 * StaticClass, that knows its name and parent, creates instances and carries class-level virtual
 * operations. A TPlugins registry holds one entry per class name, found regardless of case. A
 * small family (TTestFamily, TTestAlpha and its child, TTestBeta) and an unrelated TTestOther
 * cover inheritance checks, dispatch through metaclasses, checked creation, name folding,
 * duplicates, filtered registries from PluginsOf, index errors and sorting. RegistryTest registers
 * four classes in a fixed order, and many expectations depend on the resulting indexes.
 */
#include "PluginEngine/PluginLists.h"
#include "PluginEngine/Plugins.h"

#include <gtest/gtest.h>

#include <set>

#include "Platform/Core/ListError.h"

// A small family: a metaclass with its own class-level operation that calls
// Caption(), so the test sees that dispatch reaches the most derived class.
class TTestFamilyClass : public TPluginClass {
public:
  // Describe is defined once but calls the virtual Caption, so each metaclass supplies its own
  // text; the root caption is empty, which gives "[]".
  virtual std::string Describe() const { return "[" + Caption() + "]"; }
};

class TTestFamily : public TPlugin {
  // Binds TTestFamily to TTestFamilyClass as its metaclass type, which subclasses extend through
  // TTestFamily::TMetaClass.
  LMO_PLUGIN_WITH_CLASS(TTestFamily, TPlugin, TTestFamilyClass)
public:
  virtual int Kind() const { return 0; }
};

class TTestAlphaClass : public TTestFamily::TMetaClass {
public:
  std::string Caption() const override { return "alpha"; }
};
class TTestAlpha : public TTestFamily {
  LMO_PLUGIN_WITH_CLASS(TTestAlpha, TTestFamily, TTestAlphaClass)
public:
  // Create on the metaclass runs this constructor, so every created TTestAlpha has Value 42.
  TTestAlpha() : Value(42) {}  // set-up runs on creation through the class
  int Kind() const override { return 1; }
  int Value;
};

// Inherits TTestAlpha's metaclass type and so its Caption.
class TTestAlphaChild : public TTestAlpha {
  LMO_PLUGIN(TTestAlphaChild, TTestAlpha)
};

class TTestBetaClass : public TTestFamily::TMetaClass {
public:
  std::string Caption() const override { return "Beta"; }
};
class TTestBeta : public TTestFamily {
  LMO_PLUGIN_WITH_CLASS(TTestBeta, TTestFamily, TTestBetaClass)
};

class TTestOther : public TPlugin {
  LMO_PLUGIN(TTestOther, TPlugin)
};

// Western letters in a class name can only be written through an explicit
// metaclass object; the registry compares names, so that is all it needs.
class TUmlautClass final : public TPluginClass {
public:
  // Keeps only a view, so the characters must outlive the object; the tests pass string literals.
  explicit TUmlautClass(std::string_view Name) : Name_(Name) {}
  std::string_view ClassName() const override { return Name_; }
  TPluginClassRef ClassParent() const override { return TPlugin::StaticClass(); }
  // Creates a plain TPlugin, not an object of the named class.
  std::unique_ptr<TPlugin> Create() const override { return std::make_unique<TPlugin>(); }

private:
  std::string_view Name_;
};

TEST(PluginClass, KnowsNameParentAndCreatesExactlyItsClass) {
  TPluginClassRef C = TTestAlpha::StaticClass();
  EXPECT_EQ(C->ClassName(), "TTestAlpha");
  EXPECT_EQ(C->ClassParent(), TTestFamily::StaticClass());
  EXPECT_EQ(TPlugin::StaticClass()->ClassParent(), nullptr);
  // InheritsFrom counts a class as inheriting from itself and walks up through parents; a sibling
  // or a descendant does not qualify.
  EXPECT_TRUE(C->InheritsFrom(C));
  EXPECT_TRUE(C->InheritsFrom(TPlugin::StaticClass()));
  EXPECT_FALSE(C->InheritsFrom(TTestBeta::StaticClass()));
  EXPECT_FALSE(TTestFamily::StaticClass()->InheritsFrom(C));

  std::unique_ptr<TPlugin> Obj = C->Create();
  ASSERT_NE(Obj, nullptr);
  // A created object reports its exact class, not the family.
  EXPECT_EQ(Obj->ClassType(), C);
  EXPECT_EQ(Obj->ClassName(), "TTestAlpha");
  EXPECT_EQ(static_cast<TTestAlpha*>(Obj.get())->Value, 42);

  std::unique_ptr<TPlugin> Child = TTestAlphaChild::StaticClass()->Create();
  EXPECT_EQ(Child->ClassType(), TTestAlphaChild::StaticClass());
  EXPECT_TRUE(Child->InheritsFrom(TTestAlpha::StaticClass()));
}

TEST(PluginClass, ClassLevelOperationsDispatchToTheMostDerivedOverride) {
  EXPECT_EQ(TPlugin::StaticClass()->Caption(), "");
  EXPECT_EQ(TTestFamily::StaticClass()->Describe(), "[]");
  EXPECT_EQ(TTestAlpha::StaticClass()->Describe(), "[alpha]");
  EXPECT_EQ(TTestAlphaChild::StaticClass()->Describe(), "[alpha]");
  TPluginClassRef AsRoot = TTestBeta::StaticClass();
  EXPECT_EQ(AsRoot->Caption(), "Beta");
  // Casts a class reference to a metaclass type, giving nullptr for a class outside that family,
  // such as TTestOther.
  const TTestFamilyClass* AsFamily = PluginClassAs<TTestFamilyClass>(AsRoot);
  ASSERT_NE(AsFamily, nullptr);
  EXPECT_EQ(AsFamily->Describe(), "[Beta]");
  EXPECT_EQ(PluginClassAs<TTestFamilyClass>(TTestOther::StaticClass()), nullptr);
}

TEST(PluginClass, CreatePluginAsChecksTheExpectedBase) {
  // Creates an instance only when the class inherits from the requested base, and returns nullptr
  // for other classes and for null.
  auto Alpha = CreatePluginAs<TTestFamily>(TTestAlpha::StaticClass());
  ASSERT_NE(Alpha, nullptr);
  EXPECT_EQ(Alpha->Kind(), 1);
  EXPECT_EQ(CreatePluginAs<TTestFamily>(TTestOther::StaticClass()), nullptr);
  EXPECT_EQ(CreatePluginAs<TTestFamily>(nullptr), nullptr);
  // The root's Assign accepts anything and changes nothing.
  Alpha->Assign(nullptr);
  // The temporary returned by CreatePluginAs lives until the end of the statement, so Assign
  // receives a valid pointer.
  Alpha->Assign(CreatePluginAs<TTestOther>(TTestOther::StaticClass()).get());
}

class RegistryTest : public testing::Test {
protected:
  void SetUp() override {
    // The resulting indexes are 0 Other, 1 Beta, 2 Alpha, 3 AlphaChild.
    Registry.RegisterPlugin(TTestOther::StaticClass());
    Registry.RegisterPlugin(TTestBeta::StaticClass());
    Registry.RegisterPlugin(TTestAlpha::StaticClass());
    Registry.RegisterPlugin(TTestAlphaChild::StaticClass());
  }
  TPlugins Registry;
};

TEST_F(RegistryTest, FindPluginIgnoresCaseAndAnswersNilForUnknownNames) {
  // Any case matches the whole name; a prefix such as "TTestAlph" does not.
  for (const char* Name : {"TTestAlpha", "ttestalpha", "TTESTALPHA", "tTeStAlPhA"})
    EXPECT_EQ(Registry.FindPlugin(Name), TTestAlpha::StaticClass()) << Name;
  // Registering the child did not register its parent.
  EXPECT_EQ(Registry.FindPlugin("TTestFamily"), nullptr);  // never registered
  EXPECT_EQ(Registry.FindPlugin(""), nullptr);
  EXPECT_EQ(Registry.FindPlugin("TTestAlph"), nullptr);
}

TEST_F(RegistryTest, WesternLettersFoldInClassNames) {
  // Byte pairs that differ only in case in Windows-1252 (C4/E4, C9/E9, 8A/9A) compare equal, so
  // the lookup in the other case finds Stored.
  const TUmlautClass Stored("T\xC4rger\xC9\x8A");  // "TÄrgerÉŠ" as stored (Windows-1252)
  Registry.RegisterPlugin(&Stored);
  EXPECT_EQ(Registry.FindPlugin("t\xE4RGER\xE9\x9A"), &Stored);
  // A plain A or E does not match an accented letter.
  EXPECT_EQ(Registry.FindPlugin("TArgerE\x8A"), nullptr);  // no accent stripping
  const TUmlautClass Twin("t\xE4rger\xE9\x9A");
  // Twin folds to the same name as Stored, so it is ignored: four classes plus Stored make 5, and
  // lookups still return Stored.
  Registry.RegisterPlugin(&Twin);
  EXPECT_EQ(Registry.Count(), 5);
  EXPECT_EQ(Registry.FindPlugin("T\xC4RGER\xC9\x8A"), &Stored);
}

TEST_F(RegistryTest, ASecondClassOfTheSameNameIsIgnored) {
  const TUmlautClass Impostor("TTESTBETA");
  // IsRegistered compares names without regard to case, so a different object named TTESTBETA
  // counts as registered.
  EXPECT_TRUE(Registry.IsRegistered(&Impostor));  // compared by name, not identity
  Registry.RegisterPlugin(&Impostor);
  // Registering a class that is already present also changes nothing.
  Registry.RegisterPlugin(TTestBeta::StaticClass());
  EXPECT_EQ(Registry.Count(), 4);
  EXPECT_EQ(Registry.FindPlugin("TTestBeta"), TTestBeta::StaticClass());
  EXPECT_FALSE(Registry.IsRegistered(TTestFamily::StaticClass()));
}

TEST_F(RegistryTest, PluginsOfSharesTheQualifyingEntriesInOrder) {
  // Returns a new registry of the entries whose class inherits from the given one, in registry
  // order: Beta, Alpha and AlphaChild, which are indexes 1 to 3.
  auto Family = Registry.PluginsOf(TTestFamily::StaticClass());
  ASSERT_NE(Family, nullptr);
  // The sub-registry shares the owner's entry objects and does not own them.
  EXPECT_FALSE(Family->OwnsEntries());
  ASSERT_EQ(Family->Count(), 3);
  EXPECT_EQ(Family->Items(0), Registry.Items(1));  // the same entry objects
  EXPECT_EQ(Family->Items(1)->PluginClass(), TTestAlpha::StaticClass());
  EXPECT_EQ(Family->Items(2)->PluginClass(), TTestAlphaChild::StaticClass());

  // Emptying slots of the temporary registry and freeing it leaves the
  // entries of the owner alive.
  Family->List().SetItem(1, nullptr);
  // FindPlugin skips the emptied slot instead of failing on it.
  EXPECT_EQ(Family->Items(1), nullptr);
  EXPECT_EQ(Family->FindPlugin("TTestAlpha"), nullptr);
  EXPECT_EQ(Family->FindPlugin("TTestAlphaChild"), TTestAlphaChild::StaticClass());
  // Freeing the sub-registry leaves the shared entries intact; the owner still has 4, with Alpha
  // at index 2.
  Family.reset();
  EXPECT_EQ(Registry.Count(), 4);
  EXPECT_EQ(Registry.Items(2)->PluginClass(), TTestAlpha::StaticClass());

  EXPECT_EQ(Registry.PluginsOf(TPlugin::StaticClass())->Count(), 4);
  TPlugins Empty;
  // An empty registry, or a class with no registered descendant, gives nullptr instead of an empty
  // list.
  EXPECT_EQ(Empty.PluginsOf(TPlugin::StaticClass()), nullptr);
  const TUmlautClass Unrelated("TUnrelated");
  EXPECT_EQ(Registry.PluginsOf(&Unrelated), nullptr);  // nil, not an empty registry
  // For a leaf class only the class itself qualifies.
  EXPECT_EQ(Registry.PluginsOf(TTestAlphaChild::StaticClass())->Count(), 1);
}

TEST_F(RegistryTest, GlobalRegistryIsUntouchedByPluginsOf) {
  // The global registry is shared with other tests, and re-registering is ignored, so the count is
  // taken only after these calls.
  PluginRegistry.RegisterPlugin(TTestAlpha::StaticClass());
  PluginRegistry.RegisterPlugin(TTestOther::StaticClass());
  const std::int32_t Before = PluginRegistry.Count();
  EXPECT_EQ(PluginRegistry.PluginsOf(TTestBeta::StaticClass()), nullptr);
  // A filtered registry that is released at once leaves the global count unchanged.
  PluginRegistry.PluginsOf(TTestFamily::StaticClass()).reset();
  EXPECT_EQ(PluginRegistry.Count(), Before);
  EXPECT_EQ(PluginRegistry.FindPlugin("ttestalpha"), TTestAlpha::StaticClass());
}

TEST_F(RegistryTest, BadIndexRaisesTheListIndexError) {
  // Index -1, the count 4 and 100 all throw EListError, whose message ends with the index in
  // parentheses.
  for (std::int32_t Index : {-1, 4, 100}) {
    try {
      Registry.Items(Index);
      FAIL() << Index;
    } catch (const EListError& E) {
      EXPECT_EQ(std::string(E.what()), "Listenindex überschreitet das Maximum (" + std::to_string(Index) + ")");
    }
  }
  // SetItem checks the same range.
  EXPECT_THROW(Registry.List().SetItem(4, nullptr), EListError);
}

TEST_F(RegistryTest, SortingByCaptionFoldsOnlyAsciiLetters) {
  // Captions are compared with ASCII case folded: "" first, then the two "alpha", then "Beta". Raw
  // byte order would put "Beta" before "alpha".
  Registry.SortByCaption();
  // Captions: TTestOther "", TTestBeta "Beta", TTestAlpha "alpha", child "alpha".
  EXPECT_EQ(Registry.Items(0)->PluginClass(), TTestOther::StaticClass());
  EXPECT_EQ(Registry.Items(1)->PluginClass()->Caption(), "alpha");
  EXPECT_EQ(Registry.Items(2)->PluginClass()->Caption(), "alpha");
  EXPECT_EQ(Registry.Items(3)->PluginClass(), TTestBeta::StaticClass());

  // Any comparison is safe, even an inconsistent one, and keeps every entry.
  int Calls = 0;
  // The comparator cycles 0, 1, -1 on successive calls; afterwards all four classes must still be
  // present once each.
  Registry.Sort([&](const TPluginListItem*, const TPluginListItem*) { return (++Calls % 3) - 1; });
  std::set<TPluginClassRef> Seen;
  for (std::int32_t I = 0; I < Registry.Count(); ++I) Seen.insert(Registry.Items(I)->PluginClass());
  EXPECT_EQ(Seen.size(), 4u);
}

TEST(PluginListItem, OwnsTheInstanceItWasMadeFrom) {
  // Static so the local struct's destructor can reach it, since local classes cannot capture.
  static int Destroyed = 0;
  struct TCounted : TPlugin {
    ~TCounted() override { ++Destroyed; }
  };
  {
    // An item made from an instance owns it and reports the instance's class, TPlugin for
    // TCounted; the instance dies with the item. The flag sets StreamRegistered.
    TPluginListItem Item(std::unique_ptr<TPlugin>(new TCounted), true);
    EXPECT_TRUE(Item.StreamRegistered());
    EXPECT_EQ(Item.PluginClass(), TPlugin::StaticClass());
    EXPECT_NE(Item.Instance(), nullptr);
  }
  EXPECT_EQ(Destroyed, 1);
  // An item made from a class alone holds no instance.
  TPluginListItem ClassItem(TTestBeta::StaticClass(), false);
  EXPECT_EQ(ClassItem.Instance(), nullptr);
  EXPECT_FALSE(ClassItem.StreamRegistered());
}
