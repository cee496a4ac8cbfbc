#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// What the install tests share: the two trees under test (a `cmake --install`
// into a scratch prefix and the unpacked Debian package, both made by CTest
// fixtures before these tests run), child processes, and the few file formats
// they look inside.
namespace vyr::install
{
// The scratch prefix `cmake --install` wrote. These four come from the build
// system, compiled into InstallTestSupport.cpp alone.
juce::File installPrefix();

// The list of files `cmake --install` reports it wrote.
juce::File installManifest();

// The folder the package was built in, and the package unpacked there.
juce::File packageFolder();
inline juce::File packageRoot()
{
    return packageFolder().getChildFile ("root");
}
inline juce::File packageFile()
{
    const auto debs = packageFolder().findChildFiles (juce::File::findFiles, false, "*.deb");
    return debs.size() == 1 ? debs.getFirst() : juce::File();
}

juce::String projectVersion();

inline const juce::String productName = "VYR REZUDO";
inline const juce::String lv2Uri = "https://vyr.audio/plugins/rezudo";

inline juce::File vst3Bundle (const juce::File& prefix)
{
    return prefix.getChildFile ("lib/vst3").getChildFile (productName + ".vst3");
}
inline juce::File lv2Bundle (const juce::File& prefix)
{
    return prefix.getChildFile ("lib/lv2").getChildFile (productName + ".lv2");
}

using vyr::test::BackgroundProgram;
using vyr::test::ChildResult;
using vyr::test::runProgram;

// A regular file with an execute bit.
bool isExecutableFile (const juce::File& file);

// Finds a program on PATH, as the shell would.
juce::File onPath (const juce::String& name);

// Every regular file and symbolic link under a folder, as paths relative to it, sorted.
juce::StringArray filesUnder (const juce::File& folder);

// Section names of an ELF file; nothing if it is not one.
std::optional<std::vector<std::string>> elfSections (const juce::File& file);

struct GzipHeader
{
    bool valid = false;
    bool storesName = false;     // FNAME: the original file name is stored
    juce::uint32 mtime = 0;      // 0: no time stamp
    bool maxCompression = false; // XFL 2: compressed with -9
};
GzipHeader readGzipHeader (const juce::File& file);
juce::String gunzip (const juce::File& file);

// Width and height from a PNG's header, or nothing if it is not a PNG.
std::optional<std::pair<int, int>> pngSize (const juce::File& file);

// A one-track Standard MIDI File: one note, start and end in seconds.
void writeOneNoteMidi (const juce::File& file, int note, double start, double end);

std::optional<juce::AudioBuffer<float>> readWav (const juce::File& file);
float peak (const juce::AudioBuffer<float>& audio);

// A folder of its own for one test, removed afterwards.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    const juce::File& get() const { return folder; }
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::TemporaryFile name;
    juce::File folder;
};
} // namespace vyr::install
