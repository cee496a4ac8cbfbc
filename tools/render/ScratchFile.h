#pragma once

#include <juce_core/juce_core.h>

// The file a render is written to before it is put where it belongs, which
// no other program sees and nothing outlives. Where the filesystem allows it
// (O_TMPFILE) it has no name at all until it is linked in place, so not even
// a crash leaves it behind; elsewhere it has a name beside its target, which
// the interruption handlers remove (InterruptCleanup.h).
namespace rezudo
{
class ScratchFile
{
public:
    enum class Naming
    {
        unnamedWherePossible,
        named // what a filesystem without O_TMPFILE gets
    };

    ScratchFile() = default;
    ~ScratchFile(); // closes it, and removes it if it has a name and was never placed

    ScratchFile (const ScratchFile&) = delete;
    ScratchFile& operator= (const ScratchFile&) = delete;

    // In the folder of the file it will replace, so that it can be renamed
    // over it. New files get the mode a program creating them would give.
    // False with errno set when no file can be made there.
    bool createBeside (const juce::File& target, Naming naming = Naming::unnamedWherePossible);

    // For a file that will be copied rather than renamed: it never has a
    // name once this returns.
    bool createAnonymous (const juce::File& folder);

    int descriptor() const noexcept { return fd; }
    juce::int64 size() const;

    // Gives it the target's name in one step, replacing what was there.
    // False with errno set, the target untouched.
    bool moveTo (const juce::File& target);

    // Writes the whole file into another descriptor from that one's current
    // position. False with errno set.
    bool copyTo (int destination) const;

    // Its name in the folder while it has one (empty when it has none).
    const juce::String& name() const noexcept { return path; }

private:
    bool linkIntoFolder (const juce::String& forName);
    void close();

    int fd = -1;
    juce::File folder;
    juce::String path;
};
} // namespace rezudo
