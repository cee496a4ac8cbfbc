/*
 * Runs the same layout, hosting, renderer, desktop-entry and metadata checks over two installed
 * trees, one per test parameter, plus two tests bound to the cmake install prefix alone. Each
 * parameterised test reaches files through at(), which resolves paths under the parameter's
 * prefix. The tests load plug-ins in process or start the installed renderer as a child process.
 * The Tree name labels each instantiated test and is what gtest prints for a parameter.
 */
#include "InstallTestSupport.h"
#include "Vst3FactoryInfo.h"
#include "hosting/PluginLoader.h"
#include "support/BlockFixture.h"

using namespace vyr::install;

// The same checks on both ways in: `cmake --install` into a scratch prefix,
// and the Debian package unpacked (its prefix is /usr).
namespace
{
struct Tree
{
    std::string name;
    juce::File prefix;
};

// Lets gtest print a parameter by its name rather than as raw bytes.
std::ostream& operator<< (std::ostream& os, const Tree& tree)
{
    return os << tree.name;
}

class InstalledTree : public ::testing::TestWithParam<Tree>
{
protected:
    juce::File prefix() const { return GetParam().prefix; }
    juce::File at (const juce::String& relative) const { return prefix().getChildFile (relative); }
};

// Only the folder's direct files and folders, by name, sorted case-sensitively so the exact lists
// below can match.
juce::StringArray childNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (child.getFileName());
    names.sort (false);
    return names;
}

// A note held for 40 blocks of 512, straight through the hosted instance.
float peakOfANote (juce::AudioPluginInstance& plugin)
{
    // 40 × 512 = 20480 samples, about 0.43 s at 48 kHz.
    vyr::test::BlockFixture f (plugin, 48000.0, 512, 2);
    f.noteOn (57, 100);
    return f.render (40 * 512).peak;
}

juce::String desktopEntryValue (const juce::String& entry, const juce::String& key)
{
    // The first line beginning with key= wins, and everything after its first = is returned, so
    // Exec=prog arg gives "prog arg"; a key such as TryExec does not match Exec, and no match
    // gives an empty string.
    for (const auto& line : juce::StringArray::fromLines (entry))
        if (line.startsWith (key + "="))
            return line.fromFirstOccurrenceOf ("=", false, false);
    return {};
}
} // namespace

// Hosts look in literally PREFIX/lib/vst3 and PREFIX/lib/lv2 (never the
// multiarch folder), desktops in share/applications, share/icons and
// share/metainfo, man in share/man; nothing else lands in bin or lib.
TEST_P (InstalledTree, PutsEachPieceWhereItIsLookedFor)
{
    // Exact lists, so any extra folder or program in the tree fails here.
    EXPECT_EQ (childNames (prefix()), juce::StringArray ({ "bin", "lib", "share" }));
    EXPECT_EQ (childNames (at ("bin")), juce::StringArray ({ "rezudo-render", "vyr-rezudo" }));
    EXPECT_EQ (childNames (at ("lib")), juce::StringArray ({ "lv2", "vst3" }));

    for (const auto* program : { "bin/vyr-rezudo", "bin/rezudo-render" })
    {
        SCOPED_TRACE (program);
        EXPECT_TRUE (at (program).existsAsFile());
        EXPECT_TRUE (isExecutableFile (at (program)));
    }

    // Paths relative to the prefix; the VST3 module is expected under Contents/x86_64-linux.
    const char* files[] = {
        "lib/vst3/VYR REZUDO.vst3/Contents/x86_64-linux/VYR REZUDO.so",
        "lib/lv2/VYR REZUDO.lv2/manifest.ttl",
        "lib/lv2/VYR REZUDO.lv2/dsp.ttl",
        "share/applications/audio.vyr.rezudo.desktop",
        "share/metainfo/audio.vyr.rezudo.metainfo.xml",
        "share/icons/hicolor/scalable/apps/audio.vyr.rezudo.svg",
        "share/man/man1/rezudo-render.1.gz",
        "share/man/man1/vyr-rezudo.1.gz",
        "share/doc/vyr-rezudo/copyright",
        "share/doc/vyr-rezudo/changelog.gz",
    };

    for (const auto* file : files)
        EXPECT_TRUE (at (file).existsAsFile()) << file;
}

TEST_P (InstalledTree, HostsLoadAndPlayTheVst3AndTheLv2)
{
    for (const bool vst3 : { true, false })
    {
        SCOPED_TRACE (vst3 ? "VST3" : "LV2");
        // The same prefix is hosted once per format, the LV2 being found by its URI inside its
        // bundle.
        auto hosted = vst3 ? vyr::hosting::loadPlugin (vst3Bundle (prefix()), 48000.0, 512)
                           : vyr::hosting::loadLv2Plugin (lv2Bundle (prefix()), lv2Uri, 48000.0, 512);
        ASSERT_TRUE (hosted) << hosted.error;

        EXPECT_EQ (hosted.description.name, productName);
        EXPECT_EQ (hosted.description.manufacturerName, "VYR Audio");
        EXPECT_TRUE (hosted.description.isInstrument);
        // Only the VST3 description is checked against the project version.
        if (vst3)
            EXPECT_EQ (hosted.description.version, projectVersion());

        EXPECT_EQ (hosted.instance->getTotalNumOutputChannels(), 2);
        // A peak above 0.01 shows sound reaches the outputs, not merely that an instance loaded.
        EXPECT_GT (peakOfANote (*hosted.instance), 0.01f);
    }
}

// The maker's website and e-mail as hosts read them: the VST3 factory's
// entries, and the LV2 maintainer as an LV2 host resolves it (before, an
// empty entry resolved to the bundle's own dsp.ttl).
TEST_P (InstalledTree, HostsShowTheMakersWebsiteAndEmail)
{
    const auto factory = readVst3FactoryInfo (vst3Bundle (prefix()));
    // Compared with an empty string so that a failure prints the error text.
    ASSERT_EQ (factory.error, "");
    EXPECT_EQ (factory.vendor, "VYR Audio");
    EXPECT_EQ (factory.url, "https://vyr.audio");
    EXPECT_EQ (factory.email, "support@vyr.audio");

    const auto lv2info = onPath ("lv2info");
    ASSERT_TRUE (lv2info.existsAsFile()) << "lv2info (lilv-utils) is not installed";

    // LV2_PATH points lv2info at this tree's lv2 folder, so the URI resolves to the bundle
    // installed there.
    const auto result =
        runProgram (lv2info, { lv2Uri }, { { "LV2_PATH", at ("lib/lv2").getFullPathName().toStdString() } });
    ASSERT_TRUE (result.exitedWith (0)) << result.err;

    juce::StringArray author;
    // Lines are trimmed and tabs become spaces, so the aligned Author lines compare as plain
    // strings.
    for (const auto& line : juce::StringArray::fromLines (result.out))
        if (line.trim().startsWith ("Author"))
            author.add (line.trim().replace ("\t", " "));

    EXPECT_TRUE (author.contains ("Author:            VYR Audio")) << author.joinIntoString ("\n");
    EXPECT_TRUE (author.contains ("Author Email:      mailto:support@vyr.audio")) << author.joinIntoString ("\n");
    EXPECT_TRUE (author.contains ("Author Homepage:   https://vyr.audio")) << author.joinIntoString ("\n");
}

TEST_P (InstalledTree, RendererReportsTheVersionAndPlaysANoteThroughEachBundle)
{
    const auto renderer = at ("bin/rezudo-render");

    const auto version = runProgram (renderer, { "--version" });
    EXPECT_TRUE (version.exitedWith (0)) << version.err;
    // The whole standard output must be the name, the version and one newline.
    EXPECT_EQ (version.out, "rezudo-render " + projectVersion() + "\n");

    ScratchFolder scratch;
    writeOneNoteMidi (scratch / "note.mid", 57, 0.1, 0.6);

    std::optional<juce::AudioBuffer<float>> renders[2];
    const juce::File bundles[] = { vst3Bundle (prefix()), lv2Bundle (prefix()) };

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (bundles[i].getFileName());
        const auto wav = scratch / ("note" + juce::String (i) + ".wav");
        // Both renders get the same MIDI file and options, differing only in --plugin and -o.
        const auto result = runProgram (renderer, { "--plugin", bundles[i].getFullPathName(), "--midi",
                                                    (scratch / "note.mid").getFullPathName(), "--bits", "32", "-q",
                                                    "-o", wav.getFullPathName() });
        ASSERT_TRUE (result.exitedWith (0)) << result.err;
        renders[i] = readWav (wav);
        ASSERT_TRUE (renders[i].has_value());
        EXPECT_EQ (renders[i]->getNumChannels(), 2);
        EXPECT_GT (peak (*renders[i]), 0.01f);
    }

    // One instrument, two wrappers: the same samples.
    ASSERT_EQ (renders[0]->getNumSamples(), renders[1]->getNumSamples());
    // Exact float equality, sample by sample, stopping at the first sample where the wrappers
    // differ.
    for (int ch = 0; ch < 2; ++ch)
        for (int s = 0; s < renders[0]->getNumSamples(); ++s)
            ASSERT_EQ (renders[0]->getSample (ch, s), renders[1]->getSample (ch, s))
                << "channel " << ch << " sample " << s;
}

// The menu entry starts the program installed beside it, with an icon the
// theme has at every size it is filed under.
TEST_P (InstalledTree, DesktopEntryStartsTheInstalledProgramWithItsIcon)
{
    const auto entry = at ("share/applications/audio.vyr.rezudo.desktop").loadFileAsString();
    const auto exec = desktopEntryValue (entry, "Exec");
    const auto icon = desktopEntryValue (entry, "Icon");

    // Only the part of Exec before the first space must name an executable in this tree's bin; any
    // arguments after it are ignored.
    EXPECT_TRUE (isExecutableFile (at ("bin").getChildFile (exec.upToFirstOccurrenceOf (" ", false, false))))
        << "Exec=" << exec;

    ASSERT_TRUE (icon.isNotEmpty());
    EXPECT_TRUE (at ("share/icons/hicolor/scalable/apps/" + icon + ".svg").existsAsFile());

    int sizes = 0;
    // Each hicolor folder whose name contains an x, such as 48x48, must hold a PNG of exactly that
    // width and height; scalable does not match the pattern.
    for (const auto& folder : at ("share/icons/hicolor").findChildFiles (juce::File::findDirectories, false, "*x*"))
    {
        SCOPED_TRACE (folder.getFileName());
        const auto png = pngSize (folder.getChildFile ("apps/" + icon + ".png"));
        ASSERT_TRUE (png.has_value());
        EXPECT_EQ (juce::String (png->first) + "x" + juce::String (png->second), folder.getFileName());
        ++sizes;
    }
    EXPECT_GE (sizes, 1) << "no bitmap icon for desktops without SVG support";
}

// The metadata that names a version names this one.
TEST_P (InstalledTree, MetainfoAndManualPagesNameThisVersion)
{
    const auto metainfo = juce::parseXML (at ("share/metainfo/audio.vyr.rezudo.metainfo.xml"));
    ASSERT_NE (metainfo, nullptr);

    const auto* releases = metainfo->getChildByName ("releases");
    ASSERT_NE (releases, nullptr);
    ASSERT_NE (releases->getFirstChildElement(), nullptr);
    // Only the first release is compared, so the current version must be listed first.
    EXPECT_EQ (releases->getFirstChildElement()->getStringAttribute ("version"), projectVersion());

    const auto* launchable = metainfo->getChildByName ("launchable");
    ASSERT_NE (launchable, nullptr);
    // The launchable's text names the desktop file, which must exist in this tree.
    EXPECT_TRUE (at ("share/applications/" + launchable->getAllSubText().trim()).existsAsFile());

    for (const auto* page : { "rezudo-render", "vyr-rezudo" })
    {
        SCOPED_TRACE (page);
        const auto text = gunzip (at ("share/man/man1/" + juce::String (page) + ".1.gz"));
        const auto title = juce::StringArray::fromLines (text)[0];
        // Expects a first line like .TH REZUDO-RENDER 1 …, with "rezudo-render <version>" in
        // quotes later on the same line.
        EXPECT_TRUE (title.startsWith (".TH " + juce::String (page).toUpperCase() + " 1 ")) << title;
        EXPECT_TRUE (title.contains ("\"" + juce::String (page) + " " + projectVersion() + "\"")) << title;
    }
}

// The Debian tree's prefix is usr under the unpacked root; the lambda turns each Tree's name into
// the test name suffix.
INSTANTIATE_TEST_SUITE_P (Trees, InstalledTree,
                          ::testing::Values (Tree { "CmakeInstall", installPrefix() },
                                             Tree { "DebianPackage", packageRoot().getChildFile ("usr") }),
                          [] (const auto& info) { return info.param.name; });

// Without --plugin, an installed renderer plays the VST3 installed under its
// own prefix, not one in a build folder: given a copy of the program beside a
// broken bundle, that is the bundle it tries and names.
TEST (InstalledRenderer, WithoutPluginPlaysTheVst3InstalledBesideIt)
{
    ScratchFolder scratch;
    const auto output = (scratch / "demo.wav").getFullPathName();

    // Run first as installed and without --plugin, which must succeed and make sound.
    const auto installed = runProgram (installPrefix().getChildFile ("bin/rezudo-render"), { "-q", "-o", output });
    ASSERT_TRUE (installed.exitedWith (0)) << installed.err;
    const auto demo = readWav (scratch / "demo.wav");
    ASSERT_TRUE (demo.has_value());
    EXPECT_GT (peak (*demo), 0.01f);

    const auto copy = scratch / "prefix/bin/rezudo-render";
    const auto brokenBundle = vst3Bundle ((scratch / "prefix"));
    ASSERT_TRUE (copy.getParentDirectory().createDirectory());
    ASSERT_TRUE (installPrefix().getChildFile ("bin/rezudo-render").copyFileTo (copy));
    ASSERT_TRUE (copy.setExecutePermission (true));
    // An empty folder with the bundle's name under the copy's prefix makes the copy's own bundle
    // unloadable.
    ASSERT_TRUE (brokenBundle.createDirectory());

    const auto broken = runProgram (copy, { "-q", "-o", output });
    // Exit status 1 and the bundle path in the error show the copy tried the bundle beside it, not
    // the installed one.
    EXPECT_TRUE (broken.exitedWith (1));
    EXPECT_TRUE (broken.err.contains (brokenBundle.getFullPathName())) << broken.err;
}

// Everything `cmake --install` writes is inside the prefix, and is what the
// prefix holds.
TEST (InstalledPrefix, NothingIsWrittenOutsideIt)
{
    // trimEnd drops the final newline, which would otherwise add an empty path.
    const auto written = juce::StringArray::fromLines (installManifest().loadFileAsString().trimEnd());
    ASSERT_FALSE (written.isEmpty());

    juce::StringArray relative;
    for (const auto& path : written)
    {
        EXPECT_TRUE (juce::File (path).isAChildOf (installPrefix())) << path;
        // Paths are made relative and sorted the same way filesUnder sorts, so the two joined
        // lists compare as text; a file in the prefix but missing from the manifest also fails.
        relative.add (juce::File (path).getRelativePathFrom (installPrefix()));
    }

    relative.sort (false);
    EXPECT_EQ (relative.joinIntoString ("\n"), filesUnder (installPrefix()).joinIntoString ("\n"));
}
