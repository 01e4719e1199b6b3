#include "resources/GemelResources.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// One main for every benchmark. JUCE is set up for the whole run (processor graphs, parameter
// trees and timers need its message manager) and shut down when the benchmarks are done, before
// any static object is destroyed.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Lookups without a processor at hand (image helpers, RawData) find the product's table.
    installCompiledInResources (TonewickGemel::compiledInResourceTable());

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
