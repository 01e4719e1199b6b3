#pragma once

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace neural
{
/** Parses JSON text (no comments). Never throws: a syntax error becomes a failure carrying the
    parser's message. */
juce::Result parseJson (const char* data, size_t size, nlohmann::json& out);

/** Checked readers for weight arrays. Every value must be a JSON number that is finite as a
    float; `what` names the value in error messages. On failure `out` is left as it was. */
namespace json_values
{
    /** The member `key` of `object`; fails when `object` is not an object or has no such member. */
    juce::Result findMember (const nlohmann::json& object, const char* key, const juce::String& objectName,
                             const nlohmann::json*& member);

    juce::Result readVector (const nlohmann::json& value, const juce::String& what, int size, std::vector<float>& out);

    juce::Result readMatrix (const nlohmann::json& value, const juce::String& what, int rows, int columns,
                             std::vector<std::vector<float>>& out);
}
} // namespace neural
