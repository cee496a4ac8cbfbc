#pragma once

namespace vyr::syn
{
// The sounding voices of one render call laid out side by side, one lane per
// note (a voice takes two while a cut note fades out), so that their
// oscillators, filters and gains can be stepped together with vector
// instructions. Lanes past `count` are padding and never heard.
struct VoiceLanes
{
    static constexpr int maxLanes = 16;

    int count = 0;

    // Three sawtooths per voice: phase and phase increment in double, as the
    // oscillators keep them.
    alignas (64) double phase[3][maxLanes] {};
    alignas (64) double increment[3][maxLanes] {};

    float octaveLevel = 0.0f;

    // Tone filter coefficients and integrator states.
    alignas (64) float a1[maxLanes] {}, a2[maxLanes] {}, a3[maxLanes] {};
    alignas (64) float ic1[maxLanes] {}, ic2[maxLanes] {};

    alignas (64) float velocityGain[maxLanes] {};

    // Each lane's envelope for the call, one value per sample; lanes held at
    // full level say so, and when all of them are the envelope is skipped.
    const float* envelope[maxLanes] {};
    int lanesAtFullLevel = 0;

    // Scratch: each sample's per-lane output, summed voice by voice afterwards.
    static constexpr int maxSamples = 256;
    alignas (64) float laneOutput[maxSamples][maxLanes];
};

// Adds the lanes' output to samples [0, numSamples) of `left` and, if given,
// `right`, voice by voice in lane order, and leaves the lanes' phases and
// filter states where the last sample left them. numSamples is at most
// VoiceLanes::maxSamples and the envelope length the caller provides. Runs
// with the vector instructions chosen when the plug-in loaded.
void CallRenderVoiceLanes (VoiceLanes& lanes, float* left, float* right, int numSamples) noexcept;
} // namespace vyr::syn
