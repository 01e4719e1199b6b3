/*
 * Answers which host and wrapper the plug-in runs in, from a substitute if one is set and
 * otherwise from JUCE.
 */
#include "HostEnvironment.h"

namespace KorvaneDigital
{
namespace
{
std::optional<HostEnvironment>& overrideSlot()
{
    // Created on first use, so it is ready even for a caller running during static initialisation.
    static std::optional<HostEnvironment> slot;
    return slot;
}

HostEnvironment::Host detectHost()
{
    const juce::PluginHostType type;

    if (type.isLogic())        return HostEnvironment::Host::Logic;
    if (type.isProTools())     return HostEnvironment::Host::ProTools;
    if (type.isCubase())       return HostEnvironment::Host::Cubase;
    if (type.isStudioOne())    return HostEnvironment::Host::StudioOne;
    if (type.isAbletonLive())  return HostEnvironment::Host::AbletonLive;
    return HostEnvironment::Host::Other;
}
} // namespace

HostEnvironment HostEnvironment::current()
{
    if (const auto& substitute = overrideSlot())
        return *substitute;

    // The host is looked up once and kept; the wrapper is asked for on each call.
    static const auto host = detectHost();
    return { host, juce::PluginHostType::getPluginLoadedAs() };
}

ScopedHostEnvironment::ScopedHostEnvironment (HostEnvironment environment)
    : previous (overrideSlot())
{
    overrideSlot() = environment;
}

ScopedHostEnvironment::~ScopedHostEnvironment()
{
    // Puts back the outer substitute, so nested scopes work if they end in reverse order.
    overrideSlot() = previous;
}
} // namespace KorvaneDigital
