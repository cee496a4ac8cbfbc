#include "InstallTestSupport.h"

using namespace vyr::install;

// The Debian package as dpkg and lintian see it. It is only ever unpacked
// (dpkg-deb -x) into a scratch folder, never installed on the test machine.
namespace
{
juce::String controlField (const juce::String& field)
{
    const auto result = runProgram (onPath ("dpkg-deb"), { "-f", packageFile().getFullPathName(), field });
    EXPECT_TRUE (result.exitedWith (0)) << result.err;
    return result.out.trimEnd();
}

juce::StringArray dependencies()
{
    juce::StringArray packages;
    for (const auto& item : juce::StringArray::fromTokens (controlField ("Depends"), ",", {}))
        packages.add (item.trim().upToFirstOccurrenceOf (" ", false, false));
    return packages;
}
} // namespace

TEST (Package, IsNamedAndDescribedForDpkg)
{
    const auto architecture = runProgram (onPath ("dpkg"), { "--print-architecture" }).out.trim();
    ASSERT_TRUE (packageFile().existsAsFile()) << "expected exactly one .deb in " << packageFolder().getFullPathName();
    EXPECT_EQ (packageFile().getFileName(), "vyr-rezudo_" + projectVersion() + "_" + architecture + ".deb");

    EXPECT_EQ (controlField ("Package"), "vyr-rezudo");
    EXPECT_EQ (controlField ("Version"), projectVersion());
    EXPECT_EQ (controlField ("Architecture"), architecture);
    EXPECT_EQ (controlField ("Maintainer"), "VYR Audio <support@vyr.audio>");
    EXPECT_EQ (controlField ("Homepage"), "https://vyr.audio");
    EXPECT_EQ (controlField ("Section"), "sound");

    // A synopsis line, then an extended description of several lines.
    const auto description = juce::StringArray::fromLines (controlField ("Description"));
    ASSERT_GE (description.size(), 4);
    EXPECT_TRUE (description[0].isNotEmpty());
    EXPECT_LE (description[0].length(), 80);
    for (int i = 1; i < description.size(); ++i)
        EXPECT_TRUE (description[i].startsWith (" ")) << description[i];
}

// What dpkg-shlibdeps computes from the binaries (the C and C++ runtimes,
// ALSA, FreeType, fontconfig), and the X11 libraries the framework opens at
// run time, where dpkg-shlibdeps cannot see them.
TEST (Package, DependsOnTheLibrariesItLinksAndTheOnesItOpens)
{
    const auto packages = dependencies();
    const char* expected[] = { "libc6",    "libstdc++6",  "libasound2",   "libfreetype6", "libx11-6",
                               "libxext6", "libxcursor1", "libxinerama1", "libxrender1",  "libxrandr2" };

    for (const auto* name : expected)
        EXPECT_TRUE (packages.contains (name)) << name << " missing from: " << packages.joinIntoString (", ");

    // Versions come from the shared-library database, not from guesses.
    EXPECT_TRUE (controlField ("Depends").contains ("libc6 (>= ")) << controlField ("Depends");
}

// The package holds what `cmake --install` puts in a prefix, under /usr and
// nowhere else.
TEST (Package, InstallsUnderUsrWhatCmakeInstallPutsInAPrefix)
{
    juce::StringArray expected;
    for (const auto& path : filesUnder (installPrefix()))
        expected.add ("usr/" + path);

    ASSERT_FALSE (expected.isEmpty());
    EXPECT_EQ (filesUnder (packageRoot()).joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

TEST (Package, BinariesAreStripped)
{
    int binaries = 0;

    for (const auto& path : filesUnder (packageRoot()))
    {
        const auto sections = elfSections (packageRoot().getChildFile (path));
        if (! sections)
            continue;

        SCOPED_TRACE (path.toStdString());
        ++binaries;
        for (const auto& section : *sections)
            EXPECT_TRUE (section != ".symtab" && section.rfind (".debug", 0) != 0) << section;
    }

    // Both programs and both plug-ins.
    EXPECT_EQ (binaries, 4);
}

// gzip -9n: best compression, and neither the file name nor a time stamp in
// the header, so the same sources give the same package.
TEST (Package, ManualPagesAndChangelogAreCompressedReproducibly)
{
    for (const auto* path : { "usr/share/man/man1/rezudo-render.1.gz", "usr/share/man/man1/vyr-rezudo.1.gz",
                              "usr/share/doc/vyr-rezudo/changelog.gz" })
    {
        SCOPED_TRACE (path);
        const auto header = readGzipHeader (packageRoot().getChildFile (path));
        ASSERT_TRUE (header.valid);
        EXPECT_FALSE (header.storesName);
        EXPECT_EQ (header.mtime, 0u);
        EXPECT_TRUE (header.maxCompression);
    }

    const auto changelog = gunzip (packageRoot().getChildFile ("usr/share/doc/vyr-rezudo/changelog.gz"));
    EXPECT_TRUE (changelog.startsWith ("vyr-rezudo (" + projectVersion() + ") ")) << changelog;
    EXPECT_TRUE (changelog.contains ("\n -- VYR Audio <support@vyr.audio>  ")) << changelog;
}

// A machine-readable copyright file naming the licence, which refers to the
// licence text every Debian system has rather than carrying a copy.
TEST (Package, CopyrightIsMachineReadableGpl3OrLater)
{
    const auto copyright = packageRoot().getChildFile ("usr/share/doc/vyr-rezudo/copyright").loadFileAsString();
    const auto lines = juce::StringArray::fromLines (copyright);

    EXPECT_EQ (lines[0], "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
    EXPECT_TRUE (lines.contains ("Files: *"));
    EXPECT_TRUE (lines.contains ("License: GPL-3.0-or-later"));
    EXPECT_TRUE (copyright.contains ("\"/usr/share/common-licenses/GPL-3\"")) << copyright;
}
