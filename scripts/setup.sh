#!/usr/bin/env bash
# Installs what a fresh Debian or Ubuntu machine lacks to build and test
# lectern. Safe to run again: it only asks apt-get for missing packages.
set -euo pipefail

packages=(cmake g++ make libgtest-dev libpng-dev python3 pkg-config seabios)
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
