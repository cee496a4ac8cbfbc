#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// Hosts must find only what the fixtures installed: the LV2 hosting scans
// ~/.lv2 as soon as it starts, and the set-up script puts a copy of the same
// plug-in there. So this run, and every program it starts, gets an empty home.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.getFile().deleteRecursively();
    return result;
}
