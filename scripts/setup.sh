#!/usr/bin/env bash
# Installs what a fresh Debian or Ubuntu machine lacks to build and test
# lectern. Safe to run again: it only asks apt-get for missing packages.
# What the web build needs (emscripten, chromium) scripts/build-web.sh
# installs through scripts/setup-web.sh, so that running a lesson does not.
set -euo pipefail

# seabios: the build converts the character patterns of its VGA BIOS images.
# libsdl2-dev: the window and the sound device.
# libchafa-dev: graphics modes drawn as sixel, kitty or iTerm2 images, or
# symbol mosaics, in the terminal.
# imagemagick: the test that reads back a sixel picture lectern drew.
# tmux, xvfb, xauth, xdotool, x11-apps (xwd): the tests that drive the
# terminal and the window as a user would.
# libx86emu-dev: the processor that runs machine code called by V:.
# clang-14, libclang-rt-14-dev: the fuzz target (libFuzzer).
# dpkg-dev, file: the Debian package (cpack -G DEB) and its dependencies.
packages=(cmake g++ make pkg-config python3 libgtest-dev libpng-dev libsdl2-dev libchafa-dev libx86emu-dev seabios tmux xvfb xauth xdotool x11-apps imagemagick
          clang-14 libclang-rt-14-dev dpkg-dev file)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg -s "$package" >/dev/null 2>&1; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
