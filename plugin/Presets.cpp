#include "Presets.h"

#include "Params.h"

namespace Presets
{
const std::vector<Preset>& getFactoryPresets()
{
    using namespace Params::ids;

    // Drive and volume are deliberately absent: choosing a sound never makes
    // the output louder or dirtier than the player set it.
    static const std::vector<Preset> presets {
        { "Orvane", { { octave, 0.4f }, { ensemble, 0.7f }, { rate, 0.8f }, { tone, 6000.0f } } },
        { "Dark Strings",
          { { octave, 0.2f },
            { ensemble, 0.5f },
            { rate, 0.5f },
            { tone, 2500.0f },
            { attack, 0.6f },
            { release, 1.5f } } },
        { "Silky High", { { octave, 0.7f }, { ensemble, 0.8f }, { rate, 1.2f }, { tone, 10000.0f } } },
        { "Fast Swirl", { { octave, 0.4f }, { ensemble, 0.9f }, { rate, 4.0f }, { tone, 7000.0f } } },
    };

    return presets;
}
} // namespace Presets
