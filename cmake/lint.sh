#!/usr/bin/env bash
# Checks the layout and the health of the sources. With --format, lays them out instead.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=(bench boot cmake image include runtime stub tests)
mapfile -t sources < <(find "${folders[@]}" -name '*.cpp' -o -name '*.c' -o -name '*.h' | sort)

if [[ ${1:-} == --format ]]; then
  exec clang-format -i "${sources[@]}"
fi

# Prints "includer included" for each include of one of our own files.
include_pairs() {
  grep -rHoP '^#include "\K[^"]+' "${folders[@]}" | while IFS=: read -r from to; do
    if [[ -e include/$to ]]; then to=include/$to; fi
    echo "$from $to"
  done
}

# forbid FROM TO: no file whose path matches FROM may include one that matches TO.
forbid() {
  if include_pairs | grep -P "^($1)\S* ($2)"; then
    echo "error: these includes point the wrong way" >&2
    exit 1
  fi
}

check_includes() {
  include_pairs | tsort >/dev/null
  forbid include/ '(?!include/)'
  forbid runtime/ 'boot/|stub/'
  forbid boot/ stub/
  forbid stub/ boot/
  forbid stub/services/ 'stub/(?!services/|console|firmware|memory|machine)'
  forbid '(?!tests/|bench/)' tests/
}

# Our own C and C++ files among those that a build compiles.
compiled_in() {
  grep -oP "\"file\": \"\Q$PWD\E/\K(?!build/).*\.c(pp)?(?=\")" "build/$1/compile_commands.json" | sort -u
}

# The image's code is judged as it is built for the board, with the cross compiler's headers.
tidy_jobs() {
  local header_folders
  header_folders=$(arm-none-eabi-g++ -xc++ -E -v - </dev/null 2>&1 |
    sed -n 's|^ \(/[^ ]*\)$|--extra-arg=-idirafter\1|p' | xargs)
  comm -13 <(compiled_in target) <(compiled_in host) | sed 's|^|-p build/host |'
  compiled_in target | sed "s|^|-p build/target --extra-arg=-Wno-unknown-attributes $header_folders |"
}

clang-format --dry-run --Werror "${sources[@]}"
find .ci/run "${folders[@]}" \( -name '*.sh' -o -name run \) -exec shellcheck {} +
check_includes
tidy_jobs | xargs -P "$(nproc)" -L 1 clang-tidy --quiet 2>&1 | sed '/ warnings* generated\.$/d'
echo "Format and lint checks passed."
