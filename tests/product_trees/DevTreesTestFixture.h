/*
 * Sets up DeveloperTrees on a real parameter tree and a tuner, without a full processor. The
 * callbacks handed over in the environment read the fixture's own fields, so a test changes the
 * channel layout by assigning to them and then asking the trees to refresh.
 */
#pragma once

#include "dev_trees/DeveloperTrees.h"
#include "parameters/ProductParameters.h"

#include "common/TestProcessorBase.h"

#include <gtest/gtest.h>

#include <memory>

/** The least of a processor that owns the edition's parameter tree. */
class ParameterHost : public test_support::TestProcessorBase
{
public:
    ParameterHost() : TestProcessorBase ("ParameterHost"), parameters (*this, nullptr, "PARAMETERS", TonewickGemel::createProductParameterLayout()) {}

    juce::AudioProcessorValueTreeState parameters;
};

class DevTreesTest : public ::testing::Test
{
protected:
    std::unique_ptr<TonewickGemel::DeveloperTrees> makeTrees()
    {
        TonewickGemel::DeveloperTrees::Environment environment { host.parameters, tuner };
        /* The callbacks capture the fixture and read its fields when called, so later assignments
           are seen. */
        environment.isMonoInput = [this] { return monoInput; };
        environment.numOutputChannels = [this] { return outputs; };
        environment.onGateModesChanged = [this] { ++gateReloads; };
        return std::make_unique<TonewickGemel::DeveloperTrees> (environment);
    }

    void SetUp() override { trees = makeTrees(); }

    /* The id must belong to the product layout, because getParameter returns null for others. */
    juce::RangedAudioParameter& parameter (const juce::ParameterID& id) { return *host.parameters.getParameter (id.getParamID()); }

    /** Every tree as XML text, in block order: what a restore must leave alone or change. */
    static juce::StringArray snapshot (TonewickGemel::DeveloperTrees& t)
    {
        juce::StringArray texts;
        for (auto* tree : t.treesInBlockOrder())
            texts.add (tree->createXml()->toString());
        return texts;
    }

    ParameterHost host;
    Tuner tuner;
    bool monoInput = true;
    int outputs = 2;
    int gateReloads = 0;
    /* Declared last and therefore destroyed first, while the parameters and tuner it refers to
       still exist. */
    std::unique_ptr<TonewickGemel::DeveloperTrees> trees;
};
