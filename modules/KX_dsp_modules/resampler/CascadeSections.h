#pragma once

#include "dsp_utils/SectionCascade.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace KorvaneDigital
{
/** JUCE's designed sections (of order 1 or 2) as the sections of a SectionCascade. */
inline std::vector<dsputils::SectionCascade::Section> toCascadeSections (
    const juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>>& stages)
{
    std::vector<dsputils::SectionCascade::Section> sections;
    for (const auto* stage : stages)
    {
        const auto* c = stage->getRawCoefficients();
        if (stage->getFilterOrder() == 1)
            sections.push_back ({ c[0], c[1], 0.0f, c[2], 0.0f });
        else
            sections.push_back ({ c[0], c[1], c[2], c[3], c[4] });
    }
    return sections;
}
} // namespace KorvaneDigital
