#!/usr/bin/env bash
# Builds lectern for the browser: lectern.js and lectern.wasm, the page and
# its script, all written into build-web/ (or the folder given as the first
# argument), and lectern-node, the same interpreter run by Node for the
# end-to-end program tests. Installs what it needs from Debian first.
#
#   scripts/build-web.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(mkdir -p "${1:-$root/build-web}" && cd "${1:-$root/build-web}" && pwd)"
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
[ "${CI:-}" = true ] && jobs=2

"$root/scripts/setup-web.sh"

# Debian's emscripten finds its acorn module among Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

# The character patterns are converted by a native build of the converter;
# WebAssembly cannot run at build time here.
native="$out/native"
mkdir -p "$native"
if [ ! -x "$native/make_fonts" ] || [ "$root/tools/make_fonts.cpp" -nt "$native/make_fonts" ]; then
    g++ -std=c++20 -O1 -o "$native/make_fonts" "$root/tools/make_fonts.cpp"
fi
bios_image=""
for name in vgabios-stdvga.bin vgabios-isavga.bin; do
    if [ -f "/usr/share/seabios/$name" ]; then bios_image="/usr/share/seabios/$name"; break; fi
done
if [ -z "$bios_image" ]; then
    echo "build-web: no VGA BIOS image in /usr/share/seabios: run scripts/setup.sh" >&2
    exit 1
fi
if [ ! -f "$native/font_data.cpp" ] || [ "$bios_image" -nt "$native/font_data.cpp" ]; then
    "$native/make_fonts" "$bios_image" "$native/font_data.cpp"
fi

# libx86emu, which runs V: machine code, comes as Debian's source package
# and is compiled to WebAssembly with the rest. apt-get reads a sources
# list of this build's own, so that the machine's configuration is left
# as it is.
x86emu_src="$out/x86emu-src"
if [ ! -f "$x86emu_src/include/x86emu.h" ]; then
    "$root/scripts/fetch-x86emu-source.sh" "$out/apt" "$x86emu_src"
fi

cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    -DCMAKE_BUILD_TYPE=Release -DLECTERN_TESTS=OFF \
    -DLECTERN_FONT_SOURCE="$native/font_data.cpp" -DLECTERN_X86EMU_SOURCE="$x86emu_src" >"$out/configure.log" 2>&1 ||
    { cat "$out/configure.log"; exit 1; }
cmake --build "$out" -j "$jobs"
echo "build-web: the page is in $out (index.html, lectern.js, lectern.wasm)"
