#!/usr/bin/env bash
# Installs what the web build and its browser tests need on a Debian
# machine: emscripten and binaryen (the compiler), chromium (the browser the
# tests drive; puppeteer-core never downloads one), node and npm, and the
# source of libx86emu, which is compiled to WebAssembly with the rest.
# Safe to run again: it only asks apt-get for what is missing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(emscripten binaryen chromium dpkg-dev gzip python3)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg -s "$package" >/dev/null 2>&1; then
        missing+=("$package")
    fi
done
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup-web: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
