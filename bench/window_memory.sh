#!/usr/bin/env bash
# The whole window's peak memory from its start to a deep scan's filled
# results page, against 1 KiB per found file plus 64 MiB: the program's run
# with the deep-memory walk (a build with tests has the walker), from an
# install folder of its own, under a virtual X server, the image offered as
# its only disk image.
#
#   bench/window_memory.sh BUILD_DIR IMAGE     (scripts/bench window_memory IMAGE)
set -euo pipefail
if [ "$#" -ne 2 ]; then
  echo "usage: $0 BUILD_DIR IMAGE" >&2
  exit 2
fi
build=$(realpath "$1")
image=$(realpath "$2")
walker="$build/tests/e2e/ApplicationWalkTest"
program=$(find "$build/app" -name tolvarecmac -type f | head -n 1)
if [ ! -x "$walker" ] || [ -z "$program" ]; then
  echo "$build has no walker or program: build ApplicationWalkTest and tolvarecmac there" >&2
  exit 1
fi

# Under the build folder: the program's trust checks refuse the
# world-writable temporary folder.
install=$(mktemp -d -p "$build" window_memory.XXXXXX)
trap 'rm -rf "$install"' EXIT
built=$(dirname "$program")
cp -r "$built/Resources" "$built/xlo.so" "$built/Xlo" "$install/"
ln "$walker" "$install/tolvarecmac" 2>/dev/null || cp "$walker" "$install/tolvarecmac"

cd "$install"
TOLVAREC_DISK_IMAGES="$image" QT_QPA_PLATFORM=xcb QT_XCB_GL_INTEGRATION=none \
  xvfb-run -a -s "-screen 0 1280x1024x24" ./tolvarecmac --walk deep-memory 2>&1 |
  grep -E "^window:|walk .* failed"
