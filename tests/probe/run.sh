#!/usr/bin/env bash
# Boots an image that holds the probe kernel, and shows the console from the moment the image takes over.
set -euo pipefail
image=$(realpath "$1")

# The probe leaves files in the working directory.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# boot TITLE FIRST_LINE_PATTERN QEMU_ARGUMENTS...
boot() {
  local title=$1 first_line=$2
  shift 2
  printf '\n===== %s =====\n' "$title"
  if ! timeout --foreground 60 qemu-system-arm -M virt,highmem=off -cpu cortex-a15 -m 256 -nic none -semihosting \
    -display none -monitor none -serial stdio -kernel "$image" -append "hello kernel" "$@" </dev/null >log 2>&1 ||
    ! grep -aq 'The probe kernel is running' log; then
    cat -v log
    echo "error: the kernel did not run" >&2
    exit 1
  fi
  sed -E 's/\x1b\[[0-9;=?]*[A-Za-z]//g; s/\r//g' log | sed -n "/$first_line/,\$p"
}

boot "The classic road: U-Boot jumps into the image" "Starting kernel" -bios /usr/lib/u-boot/qemu_arm/u-boot.bin

echo "A RAM disk" >initrd
boot "The UEFI road: EDK2 starts the image" "EFI stub:" -initrd initrd -device ramfb -device virtio-rng-pci \
  -drive if=pflash,format=raw,readonly=on,file=/usr/share/AAVMF/AAVMF32_CODE.fd \
  -drive if=pflash,format=raw,snapshot=on,file=/usr/share/AAVMF/AAVMF32_VARS.fd
