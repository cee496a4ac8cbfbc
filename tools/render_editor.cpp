// Renders the plug-in's editor to a PNG file, as a host would show it: a
// chosen factory program, one held note played through the sound engine so
// the meter shows a level, and the key drawn as held on the keyboard.
//
//   vyr_render_editor <output.png> [program 0-3] [MIDI note] [scale]

#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{
int usage()
{
    std::cerr << "usage: vyr_render_editor <output.png> [program 0-3] [MIDI note 0-127] [scale 1-4]\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return usage();

    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const int program = argc > 2 ? juce::String (argv[2]).getIntValue() : 0;
    const int note = argc > 3 ? juce::String (argv[3]).getIntValue() : 57;
    const float scale = argc > 4 ? juce::String (argv[4]).getFloatValue() : 1.0f;

    if (! juce::isPositiveAndBelow (note, 128) || scale < 1.0f || scale > 4.0f)
        return usage();

    juce::ScopedJuceInitialiser_GUI juce;

    StringProcessor processor;

    if (! juce::isPositiveAndBelow (program, processor.getNumPrograms()))
        return usage();

    processor.setCurrentProgram (program);

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // The note goes in through the keyboard state, as if clicked on screen:
    // the audio path merges it and the keyboard draws the key held.
    processor.keyboardState.noteOn (1, note, 0.8f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // Past the attack of every factory program, so the meter shows the
    // sustained level rather than the onset.
    for (int i = 0; i < (int) (1.5 * sampleRate / blockSize); ++i)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    // Let the meter take a few readings of the held level.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    editor.reset();
    processor.releaseResources();

    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "could not write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight()
              << ", program " << program << ", note " << note << ", peak " << processor.meterLevels[1].load() << ")\n";
    return 0;
}
