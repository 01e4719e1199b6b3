#include "PitchMPM.h"

#include <limits>

PitchMPM::PitchMPM (int frameLength, float rate)
    : bufferSize (frameLength), sampleRate (rate)
{
    jassert (bufferSize > 0);
    nsdf.insertMultiple (0, 0.0f, bufferSize);
    // At most one key maximum per positive lobe, and a lobe spans at least two lags.
    maxPositions.ensureStorageAllocated (bufferSize / 2 + 1);
    periodEstimates.ensureStorageAllocated (bufferSize / 2 + 1);
    ampEstimates.ensureStorageAllocated (bufferSize / 2 + 1);
}

void PitchMPM::computeNsdf (const float* x)
{
    const int n = bufferSize;
    float* out = nsdf.getRawDataPointer();

    // m(tau) loses the two squares that fall off the ends of the overlap at each step; kept in
    // double so that the running difference does not drift over 2048 lags.
    double m = 0.0;
    for (int j = 0; j < n; ++j)
        m += 2.0 * (double) x[j] * (double) x[j];

    for (int tau = 0; tau < n; ++tau)
    {
        const int length = n - tau;
        const float* a = x;
        const float* b = x + tau;

        // Eight independent partial sums let the compiler vectorise the dot product without
        // relaxing floating-point rules.
        float partial[8] = {};
        int j = 0;
        for (; j + 8 <= length; j += 8)
            for (int k = 0; k < 8; ++k)
                partial[k] += a[j + k] * b[j + k];

        double acf = 0.0;
        for (int k = 0; k < 8; ++k)
            acf += (double) partial[k];
        for (; j < length; ++j)
            acf += (double) a[j] * (double) b[j];

        out[tau] = (float) (2.0 * acf / m); // 0/0 gives NaN, which never forms or ends a lobe

        m -= (double) x[length - 1] * (double) x[length - 1] + (double) x[tau] * (double) x[tau];
        if (m < 0.0)
            m = 0.0;
    }
}

void PitchMPM::peakPicking()
{
    const float* v = nsdf.getRawDataPointer();
    const int last = bufferSize - 1;
    int pos = 0;

    // Skip the positive lobe around lag 0.
    if (bufferSize >= 4)
        while (pos < (bufferSize - 1) / 3 && v[pos] > 0.0f)
            ++pos;

    while (pos < last && v[pos] <= 0.0f)
        ++pos;

    if (pos == 0)
        pos = 1;

    int current = 0;

    while (pos < last)
    {
        if (v[pos] > v[pos - 1] && v[pos] >= v[pos + 1] && (current == 0 || v[pos] > v[current]))
            current = pos;

        ++pos;

        if (pos < last && v[pos] <= 0.0f)
        {
            if (current > 0)
            {
                maxPositions.add (current);
                current = 0;
            }

            while (pos < last && v[pos] <= 0.0f)
                ++pos;
        }
    }

    if (current > 0)
        maxPositions.add (current);
}

void PitchMPM::interpolateTurningPoint (int tau)
{
    const float a = nsdf.getUnchecked (tau - 1);
    const float b = nsdf.getUnchecked (tau);
    const float c = nsdf.getUnchecked (tau + 1);
    const float bottom = a + c - 2.0f * b;
    const float delta = a - c;

    if (bottom == 0.0f)
        turningPoint = { (float) tau, b };
    else
        turningPoint = { (float) tau + delta / (2.0f * bottom), b - delta * delta / (8.0f * bottom) };
}

float PitchMPM::getPitch (const float* values)
{
    maxPositions.clearQuick();
    periodEstimates.clearQuick();
    ampEstimates.clearQuick();

    computeNsdf (values);
    peakPicking();

    float highest = std::numeric_limits<float>::lowest();

    for (const int tau : maxPositions)
    {
        highest = juce::jmax (highest, nsdf.getUnchecked (tau));

        if (nsdf.getUnchecked (tau) > smallCutoff)
        {
            interpolateTurningPoint (tau);
            ampEstimates.add (turningPoint.y);
            periodEstimates.add (turningPoint.x);
            highest = juce::jmax (highest, turningPoint.y);
        }
    }

    if (periodEstimates.isEmpty())
        return -1.0f;

    const float threshold = cutoff * highest;
    int chosen = 0;

    for (int i = 0; i < ampEstimates.size(); ++i)
    {
        if (ampEstimates.getUnchecked (i) >= threshold)
        {
            chosen = i;
            break;
        }
    }

    const float pitch = sampleRate / periodEstimates.getUnchecked (chosen);
    return pitch > lowestPitch ? pitch : -1.0f;
}
