#pragma once

#include "Params.h"
#include "StringSynth.h"
#include "VoiceParams.h"
#include "vyr/DcBlocker.h"
#include "vyr/Glide.h"
#include "vyr/ModChorus.h"
#include "vyr/TanhDrive.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <limits>

// The plug-in's audio processor: eight string voices, then the ensemble, the
// drive, a DC blocker and the output volume. Member order is load-bearing: `apvts` is built
// first and destroyed last because everything else points into it, and
// `voiceParams` precedes `synth` because every voice holds a reference to it.
class StringProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numVoices = 8;

    StringProcessor();
    ~StringProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& hostBuffer, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState apvts;
    VoiceParams voiceParams;
    StringSynth synth;
    juce::MidiKeyboardState keyboardState;

private:
    static bool isSilent (const juce::AudioBuffer<float>& buffer) noexcept;

    // The ensemble's (in stereo), the drive's and the volume's settings for
    // the block, read from the parameters.
    void setOutputChainTargets (bool stereo) noexcept;

    // Every stage after the voices settled, so silence in gives silence out
    // and changes nothing but the ensemble's LFO and line positions.
    bool isOutputChainAtRest (bool stereo) const noexcept;
    void applyVolume (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    vyr::TanhDrive drive;
    vyr::ModChorus chorus;
    std::array<vyr::DcBlocker, 2> dcBlockers;
    std::atomic<float>* ensembleParam = nullptr;
    std::atomic<float>* rateParam = nullptr;
    std::atomic<float>* driveParam = nullptr;
    std::atomic<float>* volumeParam = nullptr;
    vyr::Glide volumeGain { 1.0f };
    float lastVolumeDb = std::numeric_limits<float>::quiet_NaN(); // the setting volumeGain's target is for

    // The first block after construction or prepareToPlay starts the ramps at
    // the parameters' values: there is no earlier setting to glide from.
    bool rampsStartAtTargets = true;

public:
    // Slot 1 holds the linear output peak of the latest block, for the
    // editor's meter; slots 0 and 2 stay 0.
    std::array<std::atomic<float>, 3> meterLevels {};

private:
    // Hosts may choose programs on their own thread while the editor reads
    // the index on the message thread.
    std::atomic<int> currentProgram { 0 };

    // Per-frame gains of a volume ramp, a chunk at a time, sized once so
    // processing never allocates.
    static constexpr int rampChunk = 256;
    std::array<float, rampChunk> rampGains {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StringProcessor)
};
