/*
 * Tests how the factory maps integer keys to creator functions, given either as a list, where the
 * position is the key, or as a map with free keys. Unknown keys and empty creators have to give a
 * null pointer.
 */
#include <gtest/gtest.h>

#include "GraphTestModule.h"
#include "nimbleworks/graph/ModuleFactory.h"

using Nimbleworks::ModuleFactory;

namespace
{
// Captures the name by value, because the creator is called long after the temporary string passed
// here is gone.
ModuleFactory::Creator makeCreator (const juce::String& name)
{
    return [name] { return std::make_unique<GraphTestModule> (name); };
}
} // namespace

TEST (ModuleFactory, ListFormKeysCreatorsByPosition)
{
    ModuleFactory factory { makeCreator ("zero"), makeCreator ("one"), makeCreator ("two") };

    EXPECT_EQ (factory.getNumModules(), 3);
    EXPECT_EQ (factory.createProcessor (0)->getName(), "zero");
    EXPECT_EQ (factory.createProcessor (2)->getName(), "two");
    EXPECT_EQ (factory.createProcessor (3), nullptr);
    EXPECT_EQ (factory.createProcessor (-1), nullptr);

    // Every call builds a new, independent module.
    auto a = factory.createProcessor (1);
    auto b = factory.createProcessor (1);
    EXPECT_NE (a.get(), b.get());
}

TEST (ModuleFactory, MapFormUsesTheGivenKeysAndNamesEveryModule)
{
    // The keys have a gap: three modules exist, yet key 2 finds none, since a map key is not a
    // position.
    ModuleFactory factory (ModuleFactory::CreatorMap {
        { 0, makeCreator ("Input") }, { 1, makeCreator ("Output") }, { 102, makeCreator ("Clipper") } });

    EXPECT_EQ (factory.getNumModules(), 3);
    EXPECT_EQ (factory.createProcessor (102)->getName(), "Clipper");
    EXPECT_EQ (factory.createProcessor (2), nullptr);

    // Sorted so that the test does not depend on the order in which the factory lists its modules.
    auto names = factory.getNames();
    names.sort (false);
    EXPECT_EQ (names, juce::StringArray ({ "Clipper", "Input", "Output" }));
}

TEST (ModuleFactory, EmptyCreatorYieldsNoModule)
{
    // Calling an empty std::function throws, so the factory has to notice it first, both when
    // creating and when collecting names.
    ModuleFactory factory (ModuleFactory::CreatorMap { { 4, {} } });
    EXPECT_EQ (factory.createProcessor (4), nullptr);
    EXPECT_TRUE (factory.getNames().isEmpty());
}
