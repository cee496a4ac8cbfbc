// Writes the play fuzzer's seed sessions (support/PlaySeeds.h), one file
// each, into the folder given; tests/fuzz/corpus/play is where they are kept:
//
//     build-asan/tests/fuzz/vyr_fuzz_play_seeds tests/fuzz/corpus/play
//
// The seeds are written out as steps in that header, so a change to the
// format (support/PlaySession.h) is a change there and the seeds are written
// again rather than edited by hand.

#include "support/PlaySeeds.h"

#include <cstdio>
#include <fstream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }

    for (const auto& [name, session] : vyr::test::playSeeds::all())
    {
        const auto bytes = session.encode();
        const auto path = std::string (argv[1]) + "/" + name;
        std::ofstream file (path, std::ios::binary);
        file.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());

        if (! file.good())
        {
            std::fprintf (stderr, "could not write %s\n", path.c_str());
            return 1;
        }
    }

    return 0;
}
