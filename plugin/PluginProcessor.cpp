#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "Presets.h"
#include "StringState.h"
#include "StringVoice.h"
#include "vyr/SampleChecks.h"
#include "vyr/simd/Targets.h"

StringProcessor::StringProcessor() :
    juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    apvts (*this, nullptr, "PARAMETERS", Params::createLayout())
{
    voiceParams.octave = apvts.getRawParameterValue (Params::ids::octave);
    voiceParams.tone = apvts.getRawParameterValue (Params::ids::tone);
    voiceParams.attack = apvts.getRawParameterValue (Params::ids::attack);
    voiceParams.release = apvts.getRawParameterValue (Params::ids::release);
    driveParam = apvts.getRawParameterValue (Params::ids::drive);
    volumeParam = apvts.getRawParameterValue (Params::ids::volume);
    ensembleParam = apvts.getRawParameterValue (Params::ids::ensemble);
    rateParam = apvts.getRawParameterValue (Params::ids::rate);

    synth.addSound (new StringSound());

    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new StringVoice (voiceParams));

    synth.setNoteStealingEnabled (true);

    // Every event on its own sample, so a render does not depend on where
    // the host's block boundaries fall.
    synth.setMinimumRenderingSubdivisionSize (1, false);
}

StringProcessor::~StringProcessor() = default;

const juce::String StringProcessor::getName() const
{
    return "VYR REZUDO";
}

void StringProcessor::prepareToPlay (double sampleRate, int)
{
    vyr::simd::chooseBestTarget();
    synth.setCurrentPlaybackSampleRate (sampleRate);

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<StringVoice*> (synth.getVoice (i)))
            voice->prepare (sampleRate);

    drive.prepare (sampleRate);
    chorus.prepare (sampleRate);

    for (auto& blocker : dcBlockers)
        blocker.prepare (sampleRate);

    volumeGain.prepare (sampleRate, 0.02);
    rampsStartAtTargets = true;
}

void StringProcessor::releaseResources() {}

void StringProcessor::processBlock (juce::AudioBuffer<float>& hostBuffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = hostBuffer.getNumSamples();
    // A host may hand over fewer channels than the layout declares (never
    // touch one that is not there) or more (those are not the plug-in's: they
    // go back silent and take no part, so the sound is the layout's own).
    const int numWritable = juce::jmin (getTotalNumOutputChannels(), hostBuffer.getNumChannels());

    for (int ch = numWritable; ch < hostBuffer.getNumChannels(); ++ch)
        hostBuffer.clear (ch, 0, numSamples);

    juce::AudioBuffer<float> buffer (hostBuffer.getArrayOfWritePointers(), numWritable, numSamples);
    buffer.clear();

    // An empty block has no sample to place the on-screen keyboard's notes
    // at; they wait for the next block instead of being lost.
    if (numSamples > 0)
        keyboardState.processNextMidiBuffer (midiMessages, 0, numSamples, true);

    // The ensemble needs a stereo pair; in mono it is skipped and its state
    // does not advance.
    const bool stereo = numWritable >= 2;
    setOutputChainTargets (stereo);

    // Nothing sounding, nothing to start and every stage settled: the block
    // is the silence it was cleared to, and only the ensemble's LFO and line
    // positions move on. An instrument left at rest costs next to nothing.
    if (midiMessages.isEmpty() && isOutputChainAtRest (stereo) && ! synth.hasSoundingVoice())
    {
        if (stereo)
            chorus.passSilence (numSamples);

        meterLevels[1].store (0.0f, std::memory_order_relaxed);
        return;
    }

    synth.renderNextBlock (buffer, midiMessages, 0, numSamples);

    if (stereo)
        chorus.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

    drive.process (buffer);

    // The biased curve rectifies; its offset goes before the volume.
    if (numWritable >= 2)
        vyr::DcBlocker::processPair (dcBlockers[0], dcBlockers[1], buffer.getWritePointer (0),
                                     buffer.getWritePointer (1), numSamples);
    else if (numWritable == 1)
        dcBlockers[0].process (buffer.getWritePointer (0), numSamples);

    if (isSilent (buffer))
    {
        // Nothing to scale, but the ramp moves on exactly as if every sample
        // had been scaled.
        volumeGain.skip (numSamples);

        meterLevels[1].store (0.0f, std::memory_order_relaxed);
        return;
    }

    applyVolume (buffer, numWritable);

    meterLevels[1].store (buffer.getNumChannels() > 0 ? buffer.getMagnitude (0, numSamples) : 0.0f,
                          std::memory_order_relaxed);
}

void StringProcessor::setOutputChainTargets (bool stereo) noexcept
{
    if (stereo)
    {
        chorus.setRate (rateParam->load (std::memory_order_relaxed));
        chorus.setDepthMs (Params::chorusDepthMs (ensembleParam->load (std::memory_order_relaxed)));
        chorus.setMix (0.6f);
        chorus.setFeedback (0.0f);
    }

    drive.setGain (Params::driveGain (driveParam->load (std::memory_order_relaxed)));
    drive.setMix (1.0f);

    // The power is only taken when the setting moves: it would be a good part
    // of what a block at rest costs.
    if (const float volumeDb = volumeParam->load (std::memory_order_relaxed); volumeDb != lastVolumeDb)
    {
        volumeGain.setTarget (juce::Decibels::decibelsToGain (volumeDb));
        lastVolumeDb = volumeDb;
    }

    if (rampsStartAtTargets)
    {
        drive.jumpToTargets();
        volumeGain.jumpTo (volumeGain.getTarget());
        rampsStartAtTargets = false;
    }
}

bool StringProcessor::isOutputChainAtRest (bool stereo) const noexcept
{
    return (! stereo || chorus.isAtRest()) && drive.isAtRest() && dcBlockers[0].isAtRest() &&
           dcBlockers[1].isAtRest() && volumeGain.isAtTarget();
}

bool StringProcessor::isSilent (const juce::AudioBuffer<float>& buffer) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (! vyr::isSilent (buffer.getReadPointer (ch), buffer.getNumSamples()))
            return false;

    return true;
}

void StringProcessor::applyVolume (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const int numSamples = buffer.getNumSamples();

    if (volumeGain.isAtTarget())
    {
        const float gain = volumeGain.getTarget();

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gain, numSamples);

        return;
    }

    // During a ramp each sample frame takes the next step, shared by the channels.
    for (int start = 0; start < numSamples; start += rampChunk)
    {
        const int frames = juce::jmin (rampChunk, numSamples - start);

        volumeGain.next (rampGains.data(), frames);

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch, start), rampGains.data(), frames);
    }
}

double StringProcessor::getTailLengthSeconds() const
{
    // The longest release plus the ensemble lines, rounded up generously, so
    // hosts never cut a tail short whatever the release setting.
    return 8.0;
}

bool StringProcessor::acceptsMidi() const
{
    return true;
}
bool StringProcessor::producesMidi() const
{
    return false;
}
bool StringProcessor::isMidiEffect() const
{
    return false;
}

juce::AudioProcessorEditor* StringProcessor::createEditor()
{
    return new StringEditor (*this);
}
bool StringProcessor::hasEditor() const
{
    return true;
}

int StringProcessor::getNumPrograms()
{
    return static_cast<int> (Presets::getFactoryPresets().size());
}

int StringProcessor::getCurrentProgram()
{
    return currentProgram.load (std::memory_order_relaxed);
}

void StringProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;

    currentProgram.store (index, std::memory_order_relaxed);

    // No early exit for the current program: choosing it again restores its
    // values after the knobs were moved.
    for (const auto& [id, value] : Presets::getFactoryPresets()[static_cast<size_t> (index)].values)
        if (auto* parameter = apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

const juce::String StringProcessor::getProgramName (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return {};

    return Presets::getFactoryPresets()[static_cast<size_t> (index)].name;
}

void StringProcessor::changeProgramName (int, const juce::String&)
{
    // Factory names are fixed.
}

void StringProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();

    if (state.isValid())
    {
        // Not appending: the block ends up holding exactly this state.
        juce::MemoryOutputStream stream (destData, false);
        state.writeToStream (stream);
    }
}

void StringProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto tree = StringState::read (data, sizeInBytes);

    if (tree.isValid())
        apvts.replaceState (tree);
}

bool StringProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new StringProcessor();
}
