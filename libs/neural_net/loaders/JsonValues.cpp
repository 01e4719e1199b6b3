/*
 * Turns JSON text into a document and copies number arrays out of it into float vectors; problems
 * in the data come back as a failed juce::Result with a message. A caller looks a member up with
 * findMember, then hands the value to readVector or readMatrix, and both of these leave the
 * length, type and range checks to readRow. They collect into a local buffer first and move it to
 * the caller's vector only after the last value has passed.
 */
#include "neural_net/loaders/JsonValues.h"

#include <cmath>

namespace neural
{
juce::Result parseJson (const char* data, size_t size, nlohmann::json& out)
{
    if (data == nullptr)
        return juce::Result::fail ("no JSON data");

    try
    {
        // The null is the unused parser callback, `true` lets a syntax error throw so that the
        // catch below gets its message, and `false` makes comments in the text a syntax error.
        out = nlohmann::json::parse (data, data + size, nullptr, true, false);
        return juce::Result::ok();
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (e.what());
    }
}

namespace json_values
{
    static juce::String quoted (const juce::String& s) { return "\"" + s + "\""; }

    juce::Result findMember (const nlohmann::json& object, const char* key, const juce::String& objectName,
                             const nlohmann::json*& member)
    {
        if (! object.is_object())
            return juce::Result::fail (objectName + " is not a JSON object");

        const auto found = object.find (key);
        if (found == object.end())
            return juce::Result::fail ("missing " + quoted (key) + " in " + objectName);

        // The pointer refers to the value inside `object`, so it is usable only while that object
        // lives and is not modified.
        member = &*found;
        return juce::Result::ok();
    }

    static juce::Result readRow (const nlohmann::json& value, const juce::String& what, int size, float* out)
    {
        if (! value.is_array())
            return juce::Result::fail (quoted (what) + " is not an array");

        // The exact length has to be known before the loop, because indexing a const JSON array
        // past its end is not checked.
        if (value.size() != (size_t) size)
            return juce::Result::fail (quoted (what) + " has " + juce::String ((int) value.size())
                                       + " values, expected " + juce::String (size));

        for (int k = 0; k < size; ++k)
        {
            const auto& element = value[(size_t) k];
            if (! element.is_number())
                return juce::Result::fail (quoted (what) + " value " + juce::String (k) + " is not a number");

            // Narrowing comes before the finite test on purpose: 1e39 is a finite double but
            // becomes infinity as a float, and is rejected here.
            const auto number = (float) element.get<double>();
            if (! std::isfinite (number))
                return juce::Result::fail (quoted (what) + " value " + juce::String (k) + " is not a finite float");

            out[k] = number;
        }
        return juce::Result::ok();
    }

    juce::Result readVector (const nlohmann::json& value, const juce::String& what, int size, std::vector<float>& out)
    {
        std::vector<float> values ((size_t) size);
        const auto result = readRow (value, what, size, values.data());
        if (result.wasOk())
            out = std::move (values);
        return result;
    }

    juce::Result readMatrix (const nlohmann::json& value, const juce::String& what, int rows, int columns,
                             std::vector<std::vector<float>>& out)
    {
        if (! value.is_array())
            return juce::Result::fail (quoted (what) + " is not an array");

        if (value.size() != (size_t) rows)
            return juce::Result::fail (quoted (what) + " has " + juce::String ((int) value.size())
                                       + " rows, expected " + juce::String (rows));

        std::vector<std::vector<float>> matrix ((size_t) rows, std::vector<float> ((size_t) columns));
        for (int r = 0; r < rows; ++r)
        {
            // The index goes into the name, so a bad third row of "lin.weight" is reported as
            // "lin.weight[2]". Each row is checked against `columns`, which rules out ragged
            // matrices.
            const auto result = readRow (value[(size_t) r], what + "[" + juce::String (r) + "]", columns, matrix[(size_t) r].data());
            if (result.failed())
                return result;
        }

        out = std::move (matrix);
        return juce::Result::ok();
    }
}
} // namespace neural
