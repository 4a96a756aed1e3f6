#!/usr/bin/env bash
# run.sh BUILD_FOLDER FUZZER CORPUS_FOLDER LIBFUZZER_OPTIONS...
# Runs one fuzzer from freshly made seeds. With "" for the corpus, nothing is kept but an input that fails.
set -euo pipefail
build=$(realpath "$1") fuzzer=$2 corpus=$3
shift 3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "${corpus:=$work/corpus}" "$build/findings"
corpus=$(realpath "$corpus")
here=$(realpath "$(dirname "$0")")
cd "$work/seeds"

seed_xz() {
  cp "$build"/third_party/xz/tests/files/{good,bad}-[012]*.xz .
  head -c 1500 "$build/target/tests/probe/probe.bin" >../code
  xz --check=crc32 --arm --lzma2 --block-size=600 <../code >blocks
  xz --check=none --arm --lzma2 <../code >unchecked
  (printf '\0' && xz --format=raw --lzma2=lc=2,lp=2 <../code) >chunks
}

seed_ram_start() {
  dtc --quiet --out v17 "$here/seed.dts"
  dtc --quiet --out-version 16 --out v16 "$here/seed.dts"
  dtc --quiet --out-version 2 --out v2 "$here/seed.dts"
}

seed_device_tree() {
  seed_ram_start
}

seed_load_options() {
  utf16() { iconv --from-code=UTF-8 --to-code=UTF-16LE; }
  printf 'quiet "efi=debug,novamap,nochunk" initrd=/a initrd=Disk()/b noinitrd=" é😀" -- dtb=t' | utf16 >files
  printf 'video=efifb:mode=0x1,800x600-bgr,1x2-32,auto,list efi=disable_early_pci_dma nokaslr' | utf16 >video
  printf 'initrd=%0300d a%0720d b' 0 0 | utf16 >long
}

# See tpm_log_fuzzer.cpp for the first five bytes.
seed_tpm_log() {
  local zeros=0000000000000000000000000000000000000000
  local signature=53706563204944204576656E74303300
  local header="00000000 03000000 $zeros 21000000 $signature 00000000 00020002 01000000 04001400 00"
  local event="01000000 08000000 01000000 0400 $zeros 02000000 ABCD"
  local final_events="0100000000000000 0200000000000000 $event $event"
  echo "00 4100 6900 $header $event $final_events" | tr -d ' \n' | basenc --decode --base16 >tcg2
  echo "01 4100 8200 $header $header" | tr -d ' \n' | basenc --decode --base16 >tcg1
}

"seed_$fuzzer"
if ! "$build/host/tests/fuzz/${fuzzer}_fuzzer" -max_len=4096 -timeout=20 \
  -artifact_prefix="$build/findings/$fuzzer-" "$@" "$corpus" . >../log 2>&1; then
  grep -av '^#[0-9]' ../log | tail -n 150
  exit 1
fi
echo "$fuzzer: $(grep -a DONE ../log)"
