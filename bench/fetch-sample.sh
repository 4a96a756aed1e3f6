#!/usr/bin/env bash
# Writes some 15 MB of real A32 code to the file given: the text of a large library that Debian builds for armel.
set -euo pipefail
sample=$1
[[ -s $sample ]] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$(dirname "$0")/../cmake/debian-download.sh" armel libz3-4 "$work"
dpkg-deb --extract "$work"/*.deb "$work"
arm-none-eabi-objcopy -O binary --only-section=.text "$work"/usr/lib/*/libz3.so.4 "$work/text"
mv "$work/text" "$sample"
