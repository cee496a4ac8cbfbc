#!/usr/bin/env bash
# Sets up a Debian 12 machine for VYR REZUDO, builds the plug-in (VST3, LV2
# and Standalone), the offline renderer and what `cmake --install` adds (icon,
# manual pages), installs the plug-ins for the current user and renders the demo phrase through the installed VST3, so the
# instrument can be heard at once. Run it as root, or as a normal user with
# sudo rights (only the package installation uses sudo).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

packages=(
    build-essential cmake pkg-config git
    # Reuses the objects of earlier builds with the same flags.
    ccache
    juce-modules-source
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
    libgtest-dev libbenchmark-dev
    # A lean polysynth the peer benchmark plays beside ours.
    mda-lv2
    # Counts instructions: the blocks' cost check and the peer comparison.
    valgrind
    libhwy-dev
    clang libclang-rt-14-dev
    xvfb xauth fonts-dejavu-core
    libjack-jackd2-dev jackd2
    librsvg2-bin dpkg-dev
    desktop-file-utils appstream lintian lilv-utils
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    if [[ $(id -u) -eq 0 ]]; then
        as_root=()
    else
        as_root=(sudo)
    fi
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build_dir=${VYR_BUILD_DIR:-build}
cmake --preset release -B "$build_dir"
cmake --build "$build_dir" --parallel "$(nproc)" \
    --target VyrRezudo_VST3 VyrRezudo_LV2 VyrRezudo_Standalone rezudo_render vyr_install_files

artefacts="$build_dir/VyrRezudo_artefacts/Release"

install_bundle() { # bundle, destination folder
    mkdir -p "$2"
    rm -rf "$2/$(basename "$1")"
    cp -R "$1" "$2/"
    echo "Installed $2/$(basename "$1")"
}

install_bundle "$artefacts/VST3/VYR REZUDO.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/VYR REZUDO.lv2" "$HOME/.lv2"
echo "Standalone program: $(realpath "$artefacts/Standalone/VYR REZUDO")"

# The demo phrase, played by the installed plug-in as a host would load it.
demo="$HOME/vyr-rezudo-demo.wav"
"$build_dir/tools/rezudo_render_artefacts/Release/rezudo-render" \
    --plugin "$HOME/.vst3/VYR REZUDO.vst3" -o "$demo"
echo "Listen to the demo: $demo"
