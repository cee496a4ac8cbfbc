#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class StringProcessor;

// Interim editor: the framework's generic parameter panel at the product's
// fixed window size, until the obsidian editor replaces it.
class StringEditor : public juce::GenericAudioProcessorEditor
{
public:
    explicit StringEditor (StringProcessor& processor);
};
