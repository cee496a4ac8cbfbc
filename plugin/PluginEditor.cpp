#include "PluginEditor.h"

#include "PluginProcessor.h"

StringEditor::StringEditor (StringProcessor& p) : juce::GenericAudioProcessorEditor (p)
{
    setResizable (false, false);
    setSize (720, 400);
}
