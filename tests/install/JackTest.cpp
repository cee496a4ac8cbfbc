#include "InstallTestSupport.h"

#include <csignal>
#include <unistd.h>

using namespace vyr::install;

namespace
{
// The standalone program's settings, as the framework's standalone wrapper
// stores them, choosing the JACK server's "system" client for the outputs. On
// a machine with a sound card the wrapper would otherwise open the first
// device type with a device, ALSA.
const char* jackSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>
  </VALUE>
</PROPERTIES>
)";

// The server's ports, or nothing while it cannot be reached.
std::optional<juce::StringArray> jackPorts (const std::map<std::string, std::string>& environment,
                                            bool connections = false)
{
    const auto result =
        runProgram (onPath ("jack_lsp"), connections ? juce::StringArray { "-c" } : juce::StringArray {}, environment);
    if (! result.exitedWith (0))
        return std::nullopt;
    return juce::StringArray::fromLines (result.out.trimEnd());
}

// Polls until the condition holds on the server's port list, for at most the limit.
template <typename Condition>
bool waitForPorts (const std::map<std::string, std::string>& environment, int seconds, Condition holds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (const auto ports = jackPorts (environment); ports && holds (*ports))
            return true;
        juce::Thread::sleep (200);
    }

    return false;
}
} // namespace

// The installed standalone program joins a real JACK server (its dummy
// driver: no sound card, no real-time rights needed) as the client
// "VYR REZUDO" with two outputs wired to the server's playback ports, and
// quits cleanly while the server runs. The server has a name of its own, so
// tests running side by side cannot meet each other's.
TEST (Standalone, ShowsItsTwoOutputsOnAJackServer)
{
    const auto jackd = onPath ("jackd");
    ASSERT_TRUE (jackd.existsAsFile()) << "jackd (jackd2) is not installed";
    ASSERT_TRUE (onPath ("jack_lsp").existsAsFile()) << "jack_lsp (jackd2) is not installed";
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "no X display: run under xvfb-run";

    ScratchFolder scratch;
    const auto serverName = "vyr-test-" + std::to_string (getpid());
    const std::map<std::string, std::string> jackEnvironment {
        { "JACK_DEFAULT_SERVER", serverName },
        { "JACK_NO_START_SERVER", "1" },
        { "JACK_NO_AUDIO_RESERVATION", "1" },
    };

    BackgroundProgram server (jackd,
                              { "--no-realtime", "--name", juce::String (serverName), "-d", "dummy", "-r", "48000",
                                "-p", "256", "-P", "2", "-C", "2" },
                              jackEnvironment, scratch / "jackd.log");
    ASSERT_TRUE (server.started());

    const bool serverUp = waitForPorts (
        jackEnvironment, 20, [] (const juce::StringArray& ports) { return ports.contains ("system:playback_2"); });
    ASSERT_TRUE (serverUp) << "the JACK server did not come up:\n" << (scratch / "jackd.log").loadFileAsString();

    const auto home = scratch / "home";
    ASSERT_TRUE (home.getChildFile (".config").createDirectory());
    ASSERT_TRUE (home.getChildFile (".config/VYR REZUDO.settings").replaceWithText (jackSettings));

    auto programEnvironment = jackEnvironment;
    programEnvironment["HOME"] = home.getFullPathName().toStdString();

    BackgroundProgram program (installPrefix().getChildFile ("bin/vyr-rezudo"), {}, programEnvironment,
                               scratch / "vyr-rezudo.log");
    ASSERT_TRUE (program.started());

    const bool joined =
        waitForPorts (jackEnvironment, 30,
                      [] (const juce::StringArray& ports)
                      { return ports.contains ("VYR REZUDO:out_1") && ports.contains ("VYR REZUDO:out_2"); });
    ASSERT_TRUE (joined) << "the program's outputs did not appear; ports: "
                         << jackPorts (jackEnvironment).value_or (juce::StringArray()).joinIntoString (", ")
                         << "\nprogram output:\n"
                         << (scratch / "vyr-rezudo.log").loadFileAsString();
    EXPECT_EQ (jackPorts (jackEnvironment)->joinIntoString ("\n").indexOf ("VYR REZUDO:in_"), -1)
        << "an instrument has no audio inputs";

    // Each output feeds a playback port: `jack_lsp -c` lists a port, then
    // what it is connected to, indented.
    const auto listing = jackPorts (jackEnvironment, true).value_or (juce::StringArray());
    for (const auto* port : { "VYR REZUDO:out_1", "VYR REZUDO:out_2" })
    {
        SCOPED_TRACE (port);
        const int at = listing.indexOf (port);
        ASSERT_GE (at, 0);
        EXPECT_TRUE (listing[at + 1].trim().startsWith ("system:playback_")) << listing.joinIntoString ("\n");
    }

    EXPECT_TRUE (program.isRunning());

    // The framework's message loop turns SIGINT into a quit request.
    const auto programStatus = program.stop (SIGINT, 15);
    ASSERT_TRUE (programStatus.has_value()) << "did not quit within 15 s";
    EXPECT_TRUE (WIFEXITED (*programStatus) && WEXITSTATUS (*programStatus) == 0)
        << "status " << *programStatus << "\n"
        << (scratch / "vyr-rezudo.log").loadFileAsString();

    EXPECT_TRUE (waitForPorts (jackEnvironment, 10,
                               [] (const juce::StringArray& ports)
                               { return ports.joinIntoString ("\n").indexOf ("VYR REZUDO:") < 0; }))
        << "the client stayed on the server after the program quit";

    EXPECT_TRUE (server.stop (SIGTERM, 10).has_value()) << "the JACK server did not stop";
}
