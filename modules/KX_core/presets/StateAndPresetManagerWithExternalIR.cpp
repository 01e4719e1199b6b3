/*
 * Stores one impulse response per slot as four attributes of the state element and rebuilds the
 * slot from them. Saving reads the name, directory and rate from the IR manager and the samples
 * from the slot's buffer. Loading decodes into a local buffer, exchanges it with the slot's
 * buffer, then hands the metadata to the manager and fires its callback. The short overloads
 * derive the attribute names from the slot number and forward to the long ones; a caller that
 * picks its own names must use the same ones in both directions.
 */
#include "KX_core/presets/StateAndPresetManagerWithExternalIR.h"

#include "KX_core/buffers/OpalineBuffer.h"
#include "KX_core/presets/ImpulseResponseStateCoding.h"
#include "outside_values/Base64Block.h"
#include "outside_values/NumberText.h"

namespace
{
// Attribute names for one slot: slot 0 gives "irNameID0" and "irBufferID0". Saving and loading
// both build them here, so the keys match; a changed prefix would no longer find the slots in
// states already stored.
struct SlotAttributes
{
    juce::String name, directory, sampleRate, buffer;

    explicit SlotAttributes (int slot)
        : name ("irNameID" + juce::String (slot)),
          directory ("irDirectoryID" + juce::String (slot)),
          sampleRate ("irSampleRateID" + juce::String (slot)),
          buffer ("irBufferID" + juce::String (slot))
    {
    }
};
} // namespace

// The manager pointer is kept but not owned. The slot operations below work on the manager passed
// to them, not on this member.
StateAndPresetManagerWithExternalIR::StateAndPresetManagerWithExternalIR (juce::AudioProcessor& p,
                                                                          juce::AudioProcessorValueTreeState& parameters,
                                                                          juce::StringArray names, juce::UndoManager& undo,
                                                                          ExternalIRProcessorManager* irManagerToUse,
                                                                          juce::ValueTree guiStateToUse)
    : StateAndPresetManager (p, parameters, names, undo, std::move (guiStateToUse)),
      irManager (irManagerToUse)
{
}

StateAndPresetManagerWithExternalIR::~StateAndPresetManagerWithExternalIR() = default;

void StateAndPresetManagerWithExternalIR::saveIRToXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state,
                                                                    ExternalIRProcessorManager* ir, int slot, OpalineBuffer* buffer)
{
    const SlotAttributes names (slot);
    saveIRToXmlWithIRManager (state, ir, slot, buffer, names.name, names.directory, names.sampleRate, names.buffer);
}

void StateAndPresetManagerWithExternalIR::saveIRToXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state,
                                                                    ExternalIRProcessorManager* ir, int slot, OpalineBuffer* buffer,
                                                                    const juce::String& nameAttribute,
                                                                    const juce::String& directoryAttribute,
                                                                    const juce::String& sampleRateAttribute,
                                                                    const juce::String& bufferAttribute)
{
    if (state == nullptr || ir == nullptr)
        return;

    const auto rate = ir->irSampleRates[slot]; // 0 past the end
    state->setAttribute (nameAttribute, ir->irNames[slot]);
    state->setAttribute (directoryAttribute, ir->irDirectories[slot]);
    state->setAttribute (sampleRateAttribute, rate);

    // Stays empty when there is no buffer. The attribute is written all the same, and loading
    // counts an empty block as not decoded.
    juce::MemoryBlock block;

    if (buffer != nullptr)
        kx::ir_state::saveBufferToMemoryBlock<16> (buffer->buf, block, rate, wavFormat);

    state->setAttribute (bufferAttribute, block.toBase64Encoding());
}

void StateAndPresetManagerWithExternalIR::loadIRFromXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state,
                                                                      ExternalIRProcessorManager* ir, int slot, OpalineBuffer* buffer)
{
    const SlotAttributes names (slot);
    loadIRFromXmlWithIRManager (state, ir, slot, buffer, names.name, names.directory, names.sampleRate, names.buffer);
}

void StateAndPresetManagerWithExternalIR::loadIRFromXmlWithIRManager (std::unique_ptr<juce::XmlElement>& state,
                                                                      ExternalIRProcessorManager* ir, int slot, OpalineBuffer* buffer,
                                                                      const juce::String& nameAttribute,
                                                                      const juce::String& directoryAttribute,
                                                                      const juce::String& sampleRateAttribute,
                                                                      const juce::String& bufferAttribute)
{
    if (state == nullptr || ir == nullptr)
        return;

    // Text without a readable number becomes 0.0, which skips decoding and ends in an empty slot.
    const auto rate = kx::ir_state::sanitiseSampleRate (kx::outside::readNumber (state->getStringAttribute (sampleRateAttribute)).value_or (0.0));

    // Decoded off to the side first: the slot buffer only changes by a swap under the hand-over.
    juce::AudioBuffer<float> restored;
    // Turns true only if the rate is positive, the text decodes to at least one byte and the
    // loader accepts the data.
    bool decoded = false;

    if (rate > 0.0)
    {
        juce::MemoryBlock block;

        if (kx::outside::decodeBase64Block (state->getStringAttribute (bufferAttribute), block) && block.getSize() > 0)
            decoded = kx::ir_state::loadDataToBuffer (block.getData(), block.getSize(), restored, rate, wavFormat,
                                                      0);
    }

    if (buffer != nullptr)
    {
        // Held for this block only, so the slow decoding above and the callback below run outside
        // the hand-over. After a swap the old samples sit in restored and are freed when the
        // method returns, also outside it.
        const ExternalIRProcessorManager::ScopedBufferReplacement replacement (*ir);

        if (rate <= 0.0)
            std::swap (buffer->buf, restored); // restored is empty: the slot holds no samples
        else if (decoded)
            std::swap (buffer->buf, restored);
        else
            buffer->buf.clear(); // never the old audio under the new name
    }

    // Runs even when the audio failed to decode, so the slot still shows which file it refers to.
    ir->setAllIRData (slot, rate, state->getStringAttribute (nameAttribute), state->getStringAttribute (directoryAttribute));

    // Comes last, so a listener finds the slot's buffer and metadata already updated.
    if (ir->onIRLoaded)
        ir->onIRLoaded (slot);
}
