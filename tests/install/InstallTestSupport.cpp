#include "InstallTestSupport.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

extern char** environ;

namespace vyr::install
{
bool ChildResult::exitedWith (int code) const
{
    return WIFEXITED (status) && WEXITSTATUS (status) == code;
}

namespace
{
// Everything execve needs, built before the fork: the child only calls what
// is safe there.
struct ExecArguments
{
    std::vector<std::string> argStorage, envStorage;
    std::vector<char*> argv, envp;

    ExecArguments (const juce::File& program, const juce::StringArray& args,
                   const std::map<std::string, std::string>& environment)
    {
        argStorage.push_back (program.getFullPathName().toStdString());
        for (const auto& a : args)
            argStorage.push_back (a.toStdString());

        std::map<std::string, std::string> variables;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            const auto equals = entry.find ('=');
            if (equals != std::string::npos)
                variables[entry.substr (0, equals)] = entry.substr (equals + 1);
        }
        for (const auto& [key, value] : environment)
            variables[key] = value;

        for (const auto& [key, value] : variables)
            envStorage.push_back (key + "=" + value);

        for (auto& s : argStorage)
            argv.push_back (s.data());
        argv.push_back (nullptr);
        for (auto& s : envStorage)
            envp.push_back (s.data());
        envp.push_back (nullptr);
    }
};

pid_t spawn (const ExecArguments& exec, const std::string& outPath, const std::string& errPath)
{
    const pid_t pid = fork();

    if (pid == 0)
    {
        // Its own process group, so a signal meant for it reaches nothing else.
        setpgid (0, 0);
        const int out = open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = errPath == outPath ? out : open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2 (out, STDOUT_FILENO);
        dup2 (err, STDERR_FILENO);
        execve (exec.argv[0], exec.argv.data(), exec.envp.data());
        _exit (127);
    }

    return pid;
}
} // namespace

ChildResult runProgram (const juce::File& program, const juce::StringArray& args,
                        const std::map<std::string, std::string>& environment)
{
    juce::TemporaryFile outFile, errFile;
    ChildResult result;
    const ExecArguments exec (program, args, environment);

    const pid_t pid = spawn (exec, outFile.getFile().getFullPathName().toStdString(),
                             errFile.getFile().getFullPathName().toStdString());

    if (pid < 0)
    {
        ADD_FAILURE() << "fork failed";
        return result;
    }

    waitpid (pid, &result.status, 0);
    result.out = outFile.getFile().loadFileAsString();
    result.err = errFile.getFile().loadFileAsString();
    return result;
}

BackgroundProgram::BackgroundProgram (const juce::File& program, const juce::StringArray& args,
                                      const std::map<std::string, std::string>& environment, const juce::File& log)
{
    const ExecArguments exec (program, args, environment);
    const auto logPath = log.getFullPathName().toStdString();
    pid = spawn (exec, logPath, logPath);
}

BackgroundProgram::~BackgroundProgram()
{
    if (isRunning())
        stop (SIGKILL, 10);
}

bool BackgroundProgram::isRunning()
{
    if (pid <= 0 || status.has_value())
        return false;

    int raw = 0;
    if (waitpid (pid, &raw, WNOHANG) == pid)
    {
        status = raw;
        return false;
    }
    return true;
}

std::optional<int> BackgroundProgram::stop (int signal, int seconds)
{
    if (isRunning())
    {
        kill (pid, signal);
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;

        while (isRunning() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (50);
    }

    return status;
}

bool isExecutableFile (const juce::File& file)
{
    struct stat info
    {
    };
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) &&
           (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

juce::File onPath (const juce::String& name)
{
    const auto* path = std::getenv ("PATH");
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

    if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return std::nullopt;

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
    const auto bigEndian = [bytes] (int at)
    { return (int) ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]); };
    return std::make_pair (bigEndian (16), bigEndian (20));
}

void writeOneNoteMidi (const juce::File& file, int note, double start, double end)
{
    // 120 beats a minute at 960 ticks a beat: 1920 ticks a second.
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), start * 1920.0);
    track.addEvent (juce::MidiMessage::noteOff (1, note), end * 1920.0);
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);

    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    ASSERT_TRUE (midi.writeTo (stream));
}

std::optional<juce::AudioBuffer<float>> readWav (const juce::File& file)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr)
        return std::nullopt;

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

float peak (const juce::AudioBuffer<float>& audio)
{
    float level = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        level = juce::jmax (level, audio.getMagnitude (ch, 0, audio.getNumSamples()));
    return level;
}

ScratchFolder::ScratchFolder() : folder (name.getFile())
{
    EXPECT_TRUE (folder.createDirectory());
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}
} // namespace vyr::install
