#pragma once

#include "ScratchFile.h"

#include <juce_core/juce_core.h>

#include <sys/stat.h>

// Where a render's WAV file goes, treated as cp and sox treat an output path:
//  - a regular file or a new path is replaced in one step (a rename), so it
//    is either the earlier file or the whole new one, never a part; an
//    existing file keeps its mode and, where the user may set them, its
//    owner and group;
//  - a regular file with other hard links is written in place, as a rename
//    would give this name a new file and leave the others on the old one;
//  - a device or FIFO is written into as a stream;
//  - "-" is standard output;
//  - a symbolic link is followed, and the file it leads to is written.
//
// A WAV header is written last, once the length is known, and a stream
// cannot seek back to it, so every destination but a rename is first
// rendered to an unnamed file and copied once complete: a failed render
// sends nothing to a stream and leaves a hard-linked file as it was.
namespace rezudo
{
struct OutputTarget
{
    // "-" is standard output; anything else a path, from the working folder.
    static OutputTarget fromArgument (const juce::String& argument);

    OutputTarget (const juce::File& path) : file (path) {} // NOLINT: a path is the usual target

    // How messages and the summary name it: the path as given, made absolute.
    juce::String describe() const;

    // Keeps standard output for the WAV file alone: the WAV goes to a copy
    // of the descriptor, and descriptor 1 is pointed at stderr, so nothing a
    // hosted plug-in or a library prints can end up inside the file.
    void keepStandardOutputForTheFile();

    bool isStandardOutput = false;
    int descriptor = 1; // standard output's, or the copy of it the WAV goes to
    juce::File file;    // unused for standard output
};

// What the target is now, and so how a finished file is put there.
struct Destination
{
    enum class Kind
    {
        replace,      // a regular file with one name, or a path to create
        writeInPlace, // a regular file with other hard links
        stream,       // a device or a FIFO
        standardOutput
    };

    Kind kind = Kind::replace;
    juce::File file;           // the file written: a symbolic link's final target
    bool exists = false;       // for replace: a file is there now
    struct stat previous = {}; // for replace: what it was (mode, owner)
};

// Looks at the target as it is now. False, with a one-line reason, if no WAV
// file can be written there.
bool examine (const OutputTarget& target, Destination& destination, juce::String& error);

// The start of a message about a failed write: a file that is copied into
// place is rendered in scratchFolder() first, and that is where a disk
// fills or refuses.
juce::String cannotWrite (const OutputTarget& target, const Destination& destination);

// Why no WAV file can be written at the target, found before anything is
// loaded or rendered; empty if it is worth trying.
juce::String outputProblem (const OutputTarget& target);

// True when writing the target would write over this file: the same file
// however it is reached (a symbolic link, another hard link, standard output
// redirected to it).
bool isSameFile (const OutputTarget& target, const juce::File& input);

// True when the file goes to standard output, as "-" or by a path that
// leads there (/dev/stdout), so that nothing else may be printed there.
bool reachesStandardOutput (const OutputTarget& target);

// Where a file that is copied into its destination is rendered first:
// $TMPDIR, or /tmp.
juce::File scratchFolder();

// Puts the complete scratch file in place of the destination. False, with a
// one-line reason naming the target.
bool deliver (ScratchFile& scratch, const Destination& destination, const OutputTarget& target, juce::String& error);
} // namespace rezudo
