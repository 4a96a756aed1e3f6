#!/usr/bin/env bash
# Unpacks the sources of liblzma and libfdt, unmodified, into the folder given.
# XZ_TARBALL and LIBFDT_TARBALL may name local copies; otherwise the tarballs come from Debian.
set -euo pipefail
destination=$1

# provide FOLDER LOCAL_COPY SOURCE_PACKAGE TARBALL SHA256 MEMBERS...
provide() {
  local folder=$destination/$1 tarball=$2 package=$3 name=$4 sha256=$5
  shift 5
  [[ -e $folder/$sha256 ]] && return

  if [[ -z $tarball ]]; then
    "$(dirname "$0")/debian-download.sh" source "$package" "$destination/downloads"
    tarball=$destination/downloads/$name
  fi
  if [[ $(sha256sum <"$tarball") != "$sha256  -" ]]; then
    echo "error: $tarball is not $name with SHA-256 $sha256" >&2
    exit 1
  fi

  rm -rf "$folder"
  mkdir -p "$folder"
  tar -xJ -C "$folder" --no-same-owner --strip-components=1 --wildcards --no-wildcards-match-slash "$@" <"$tarball"
  touch "$folder/$sha256"
}

provide xz "${XZ_TARBALL:-}" xz-utils xz-utils_5.4.1.orig.tar.xz \
  5d9827aa1875b21c288f78864bb26d2650b436ea8d2cad364e4921eb6266a5a5 \
  '*/COPYING' '*/src/common' '*/src/liblzma' '*/tests/files'

provide libfdt "${LIBFDT_TARBALL:-}" arm-trusted-firmware arm-trusted-firmware_2.8.0+dfsg.orig.tar.xz \
  a4ecc35e0b893fe8682c075fc1bdb858de87e4cb18fbed9a1597e2c9f6d320de \
  '*/lib/libfdt' '*/include/lib/libfdt'
