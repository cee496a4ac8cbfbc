#pragma once

#include <atomic>

// The parameter values every voice reads, in natural units. The processor owns
// the one record and fills it at construction; voices only hold a reference,
// so a parameter change reaches all eight at their next render call.
struct VoiceParams
{
    std::atomic<float>* octave = nullptr;
    std::atomic<float>* tone = nullptr;
    std::atomic<float>* attack = nullptr;
    std::atomic<float>* release = nullptr;
};
