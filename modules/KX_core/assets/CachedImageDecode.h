#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** The image cached in juce::ImageCache under key, made by decode when it is not there yet and
    cached when valid. Threads asking for one key at once decode it once: the others wait for that
    decode (an editor opening while a background thread prefetches the same images). */
juce::Image getCachedOrDecode (juce::int64 key, const std::function<juce::Image()>& decode);
