#include "TonewickProcessor.h"

#include "amp/GemelConfig.h"
#include "cabinet/GemelCabConfig.h"

TonewickProcessor::TonewickProcessor()
    : TonewickProcessorBase (std::make_unique<Nimbleworks::ModuleFactory> (getModuleConstructors (*this)), createParameterLayout())
{
    initializeModules();
}

TonewickProcessor::~TonewickProcessor() = default;

Nimbleworks::ModuleFactory::CreatorMap TonewickProcessor::getModuleConstructors (TonewickProcessorBase& owner)
{
    auto map = getFamilyModuleConstructors (owner);
    auto* processor = &owner;

    map.emplace (cabModuleKey, [] { return std::make_unique<CabProcessor> (GemelCabConfig()); });
    map[ampModuleKey] = [processor] { return std::make_unique<AmpProcessor> (processor->skipGate, std::make_unique<GemelConfig>()); };
    return map;
}

juce::AudioProcessorValueTreeState::ParameterLayout TonewickProcessor::createParameterLayout()
{
    auto list = createFamilyParameterList();
    return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
}

//==============================================================================
juce::AudioProcessorEditor* TonewickProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
