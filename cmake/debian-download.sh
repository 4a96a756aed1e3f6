#!/usr/bin/env bash
# Downloads one package from the Debian archive that this machine already uses, with no root and no system file changed.
#   debian-download.sh source PACKAGE FOLDER    its source tarballs
#   debian-download.sh ARCH   PACKAGE FOLDER    its .deb for that architecture
set -euo pipefail
kind=$1 package=$2 folder=$3

state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
mkdir -p "$state"/{lists/partial,parts} "$folder"
touch "$state/status"

private_apt() {
  apt-get -qq -o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts="$state/parts" \
    -o Dir::State::Lists="$state/lists" -o Dir::State::Status="$state/status" -o Dir::Cache="$state" \
    -o APT::Sandbox::User="$(id -un)" -o Acquire::Languages=none -o Acquire::Retries=3 "$@"
}

# Only the release itself: its security suite lists sources that it does not carry.
release_archives() {
  # shellcheck disable=SC2016
  apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
    grep -E ' (bookworm|(old)*stable) main$' | sort -u
}

download_from() {
  if [[ $kind == source ]]; then
    echo "deb-src $1" >"$state/sources.list"
    private_apt update && private_apt source --download-only --tar-only "$package"
  else
    echo "deb [arch=$kind] $1" >"$state/sources.list"
    private_apt -o APT::Architecture="$kind" update && private_apt -o APT::Architecture="$kind" download "$package"
  fi
}

echo "Downloading $package ($kind)"
cd "$folder"
mapfile -t archives < <(release_archives)
for archive in "${archives[@]}"; do
  if download_from "$archive" >/dev/null; then exit 0; fi
done
echo "error: none of this machine's Debian 12 archives served $package" >&2
exit 1
