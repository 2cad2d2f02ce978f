#!/usr/bin/env bash
# Installs every Debian 12 package the studio, its tests and its benchmarks need, and with
# --fuzz the fuzzer that scripts/fuzz.sh runs. The one place dependencies are listed; does
# nothing when all are present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache python3
  # the layout check of every source (.clang-format)
  clang-format
  # the linker (CMakeLists.txt: about half the gold linker's time)
  lld
  # tests and benchmarks; the document reader's benchmark measures an independent JSON reader beside it
  libgtest-dev libgmock-dev libbenchmark-dev libsimdjson-dev
  # window, input, audio out, GUI toolkit
  libsdl2-dev libx11-dev libimgui-dev libfreetype-dev libgl-dev libgl1-mesa-dri
  # monitor names and EDID ids for --display, window titles read back in the program test
  libxrandr-dev x11-utils
  # tablet pressure and tilt (XInput2) for pen input
  libxi-dev
  # the shown cursor read back from the X server in the cursor tests
  libxfixes-dev
  # rendering and geometry
  libcairo2-dev libpolyclipping-dev libfmt-dev
  # files and media
  libzip-dev zlib1g-dev libssl-dev libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev libsndfile1-dev
  # Ogg Vorbis read apart from libsndfile, so that a file cut short decodes up to the cut
  libvorbis-dev libogg-dev
  # Unicode text rules (lower-casing, white space)
  libicu-dev
  # outside programs: video encoder and probe, file dialogs
  ffmpeg zenity
  # an independent SVG renderer whose pictures the SVG import's tests compare the imported shapes with
  librsvg2-bin
  # headless display for runs and tests without a screen
  xvfb xauth
  # the window tests: a window manager over the virtual display, and pointer and keys sent through
  # the X server's test extension
  openbox libxtst6
  # interface fonts
  fonts-open-sans fonts-dejavu-core
)
if [ "${1:-}" = "--fuzz" ]; then
  # the fuzzer, for scripts/fuzz.sh only: the tests replay the harnesses without it
  packages+=(afl++)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "setup: installing packages needs root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
