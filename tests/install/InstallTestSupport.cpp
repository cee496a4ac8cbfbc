/*
 * Helpers for the install tests: paths compiled in by the build, file checks, a PATH lookup, small
 * readers for ELF, gzip, PNG and WAV files, a MIDI writer and a per-test scratch folder. The ELF,
 * PNG and WAV readers load or stream the file themselves and report an unreadable or foreign file
 * as nullopt. The gzip reader reports it as a header left invalid.
 */
#include "InstallTestSupport.h"
#include "support/MidiFiles.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace vyr::install
{
juce::File installPrefix()
{
    return juce::File (VYR_INSTALL_PREFIX);
}

juce::File installManifest()
{
    return juce::File (VYR_INSTALL_MANIFEST);
}

juce::File packageFolder()
{
    return juce::File (VYR_PACKAGE_FOLDER);
}

juce::String projectVersion()
{
    return VYR_PROJECT_VERSION;
}

bool isExecutableFile (const juce::File& file)
{
    struct stat info
    {
    };
    // stat follows symbolic links, so a link counts when its target is a regular file; any one of
    // the user, group or other execute bits is enough.
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) &&
           (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

juce::File onPath (const juce::String& name)
{
    const auto* path = std::getenv ("PATH");
    // An unset PATH falls back to /usr/bin:/bin; the first folder holding a file of that name
    // wins, and no match gives an empty File.
    for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "/usr/bin:/bin", ":", {}))
        if (const auto candidate = juce::File (folder).getChildFile (name); candidate.existsAsFile())
            return candidate;
    return {};
}

juce::StringArray filesUnder (const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        paths.add (entry.getFile().getRelativePathFrom (folder));
    // Case-sensitive sort, so two trees' listings compare equal line by line.
    paths.sort (false);
    return paths;
}

std::optional<std::vector<std::string>> elfSections (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() < sizeof (Elf64_Ehdr))
        return std::nullopt;

    const auto* bytes = static_cast<const char*> (data.getData());
    Elf64_Ehdr header;
    std::memcpy (&header, bytes, sizeof (header));

    // Only 64-bit ELF is read; a 32-bit or non-ELF file gives nullopt.
    if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return std::nullopt;

    // A section header lying outside the file comes back zeroed instead of being read past the
    // end.
    const auto sectionAt = [&] (size_t index)
    {
        Elf64_Shdr section {};
        const auto offset = header.e_shoff + index * header.e_shentsize;
        if (offset + sizeof (section) <= data.getSize())
            std::memcpy (&section, bytes + offset, sizeof (section));
        return section;
    };

    const auto names = sectionAt (header.e_shstrndx);
    std::vector<std::string> sections;

    for (size_t i = 0; i < header.e_shnum; ++i)
    {
        // A section's name lives in the section-name table, at that table's offset plus sh_name;
        // strnlen stops at the end of the data if no terminator follows.
        const auto nameOffset = names.sh_offset + sectionAt (i).sh_name;
        if (nameOffset < data.getSize())
            sections.emplace_back (bytes + nameOffset, strnlen (bytes + nameOffset, data.getSize() - nameOffset));
    }

    return sections;
}

GzipHeader readGzipHeader (const juce::File& file)
{
    GzipHeader header;
    juce::FileInputStream in (file);
    unsigned char bytes[10] {};

    if (! in.openedOk() || in.read (bytes, 10) != 10)
        return header;

    header.valid = bytes[0] == 0x1f && bytes[1] == 0x8b && bytes[2] == 8;
    header.storesName = (bytes[3] & 0x08) != 0;
    // The time stamp is little-endian: bytes 10 00 00 00 give 16, and 00 01 00 00 give 256.
    header.mtime = (juce::uint32) bytes[4] | ((juce::uint32) bytes[5] << 8) | ((juce::uint32) bytes[6] << 16) |
                   ((juce::uint32) bytes[7] << 24);
    header.maxCompression = bytes[8] == 2;
    return header;
}

juce::String gunzip (const juce::File& file)
{
    juce::GZIPDecompressorInputStream in (new juce::FileInputStream (file), true,
                                          juce::GZIPDecompressorInputStream::gzipFormat);
    return in.readEntireStreamAsString();
}

std::optional<std::pair<int, int>> pngSize (const juce::File& file)
{
    juce::MemoryBlock data;
    static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    if (! file.loadFileAsData (data) || data.getSize() < 24 || std::memcmp (data.getData(), signature, 8) != 0)
        return std::nullopt;

    const auto* bytes = static_cast<const unsigned char*> (data.getData());
    // PNG integers are big-endian, and the IHDR width and height sit at offsets 16 and 20: bytes
    // 00 00 01 00 give 256.
    const auto bigEndian = [bytes] (int at)
    { return (int) ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]); };
    return std::make_pair (bigEndian (16), bigEndian (20));
}

void writeOneNoteMidi (const juce::File& file, int note, double start, double end)
{
    // 120 beats a minute at 960 ticks a beat: 1920 ticks a second.
    juce::MidiMessageSequence track;
    // 500000 microseconds a beat is 120 beats a minute; times are given in ticks, so a start of
    // 0.1 s and an end of 0.6 s land at 192 and 1152.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), start * 1920.0);
    track.addEvent (juce::MidiMessage::noteOff (1, note), end * 1920.0);
    // Links the note-on to its note-off before the track is written.
    track.updateMatchedPairs();

    // A failing assertion returns from this helper only; the calling test carries on, marked
    // failed.
    ASSERT_TRUE (vyr::test::writeMidiFile (file, track, 960));
}

std::optional<juce::AudioBuffer<float>> readWav (const juce::File& file)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr)
        return std::nullopt;

    // The buffer takes the file's channel count and whole length and is filled by a single read.
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

float peak (const juce::AudioBuffer<float>& audio)
{
    // Largest absolute sample over all channels; an empty buffer gives 0.
    float level = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        level = juce::jmax (level, audio.getMagnitude (ch, 0, audio.getNumSamples()));
    return level;
}

// name is declared before folder, so it is constructed first and its path is ready to use here.
ScratchFolder::ScratchFolder() : folder (name.getFile())
{
    EXPECT_TRUE (folder.createDirectory());
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}
} // namespace vyr::install
