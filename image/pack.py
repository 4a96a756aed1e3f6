#!/usr/bin/python3
"""Packs a flat kernel into a boot image, and leaves OUT.elf and OUT.map beside it for the debugger."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

TOOL_PREFIX = "arm-none-eabi-"
PAYLOAD_SOURCE = Path(__file__).resolve().with_name("payload.S")
WORD_MAX = 0xFFFFFFFF

# One block, CRC32, ARM branch converter and LZMA2: what the image's decoder takes.
XZ_COMMAND = ["xz", "--format=xz", "--threads=1", "--check=crc32", "--arm", "--lzma2=dict=32MiB", "--stdout"]

# Has a bit set in both halves of a word, and keeps every alignment of the image.
TRIAL_LINK_ADDRESS = 0x10101000


class PackError(Exception):
    pass


def parse_bss_size(text):
    if not re.fullmatch(r"[0-9]{1,32}|0[xX][0-9a-fA-F]+", text):
        raise PackError(f"KERNEL_BSS_SIZE must be a decimal or 0x number, not '{text}'")
    size = int(text, 16 if text.lower().startswith("0x") else 10)
    if size > WORD_MAX:
        raise PackError(f"KERNEL_BSS_SIZE {text} does not fit 32 bits")
    return size


def read_kernel(name):
    if not name:
        raise PackError("KERNEL must name the flat kernel file")
    try:
        if os.path.getsize(name) > WORD_MAX:
            raise PackError(f"the kernel '{name}' does not fit a 32-bit address space")
        kernel = Path(name).read_bytes()
    except OSError as error:
        raise PackError(f"cannot read the kernel '{name}': {error.strerror}") from error
    if not kernel:
        raise PackError(f"the kernel '{name}' is empty")
    return kernel


def name_outputs(name, kernel_name):
    """Maps each file of the link to its place. The image comes last, so that it is replaced last."""
    if not name:
        raise PackError("OUT must name the image to write")
    outputs = {"image.elf": Path(name + ".elf"), "image.map": Path(name + ".map"), "image.bin": Path(name)}
    for path in outputs.values():
        if name.endswith("/") or (path.exists() and not path.is_file()):
            raise PackError(f"cannot write '{path}': not a regular file")
        if path.exists() and path.samefile(kernel_name):
            raise PackError(f"writing '{path}' would destroy the kernel")
    return outputs


def compress(kernel):
    environment = {name: value for name, value in os.environ.items() if not name.startswith("XZ_")}
    return subprocess.run(XZ_COMMAND, input=kernel, stdout=subprocess.PIPE, env=environment, check=True).stdout


def run_tool(work, tool, *arguments):
    return subprocess.run([TOOL_PREFIX + tool, *arguments], cwd=work, stdout=subprocess.PIPE, text=True,
                          check=True).stdout


def link(work, name, link_arguments, address):
    """Leaves NAME.elf, NAME.map and NAME.bin, and returns the bytes of the last."""
    run_tool(work, "gcc", f"-Wl,--defsym=link_address={address},-Map={name}.map", "payload.o", *link_arguments,
             "-o", f"{name}.elf")
    run_tool(work, "objcopy", "-O", "binary", f"{name}.elf", f"{name}.bin")
    (work / f"{name}.bin").chmod((work / f"{name}.map").stat().st_mode)
    return (work / f"{name}.bin").read_bytes()


def read_symbols(work):
    rows = (line.split(maxsplit=2) for line in run_tool(work, "nm", "--defined-only", "-C", "image.elf").splitlines())
    return {name: int(value, 16) for value, _, name in rows}


def check_position_independence(image, trial, symbols):
    """A word that depends on the link address is an absolute address, and only the ten slots are ever adjusted."""
    slots = range(symbols["global_offset_table"], symbols["global_offset_table_end"])
    for offset in [*range(0, symbols["compressed_payload"], 4), *range(symbols["data_start"], len(image), 4)]:
        if image[offset:offset + 4] != trial[offset:offset + 4] and offset not in slots:
            _, owner = max((value, name) for name, value in symbols.items() if value <= offset)
            raise PackError(f"absolute address at {offset:#x}, in {owner}, outside the global offset table")


def print_sizes(out, kernel, symbols):
    stream_size = symbols["payload_size_word"] - symbols["compressed_payload"]
    print(f"{out}: {symbols['image_file_size']:,} bytes")
    print(f"  before the payload {symbols['compressed_payload']:>12,}")
    print(f"  payload            {stream_size:>12,}  ({stream_size / len(kernel):.1%} of the kernel)")
    print(f"  kernel             {len(kernel):>12,}")
    if len(kernel) > symbols["uefi_kernel_size_limit"]:
        print(f"warning: a kernel above {symbols['uefi_kernel_size_limit']:,} bytes does not fit the memory reserved"
              " under UEFI; only a classic boot loader can start this image", file=sys.stderr)


def pack(arguments):
    kernel = read_kernel(arguments.kernel)
    bss_size = parse_bss_size(arguments.bss_size)
    outputs = name_outputs(arguments.out, arguments.kernel)
    link_arguments = [f"-Wl,--defsym=kernel_bss_size={bss_size}", f"@{arguments.link_arguments.resolve()}"]

    # Working beside the image lets one rename replace it, and only after everything has succeeded.
    folder = Path(arguments.out).parent
    folder.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=folder, prefix=".pack-") as name:
        work = Path(name)
        (work / "kernel.xz").write_bytes(compress(kernel))
        run_tool(work, "gcc", "-c", f"-DKERNEL_SIZE={len(kernel)}", PAYLOAD_SOURCE, "-o", "payload.o")
        image = link(work, "image", link_arguments, 0)
        symbols = read_symbols(work)
        check_position_independence(image, link(work, "trial", link_arguments, TRIAL_LINK_ADDRESS), symbols)
        for built, path in outputs.items():
            (work / built).replace(path)
    print_sizes(arguments.out, kernel, symbols)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--link-arguments", type=Path, required=True, help="the file that the build wrote")
    parser.add_argument("--kernel", required=True)
    parser.add_argument("--bss-size", required=True)
    parser.add_argument("--out", required=True)
    try:
        pack(parser.parse_args())
    except subprocess.CalledProcessError as error:
        sys.exit(f"error: {error.cmd[0]} failed")
    except (PackError, OSError) as error:
        sys.exit(f"error: {error}")


if __name__ == "__main__":
    main()
