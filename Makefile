# The front door: each target installs what it lacks, then hands over to CMake and Ninja.

IMAGE_PACKAGES := cmake ninja-build python3 xz-utils \
                  gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-dev
RUN_PACKAGES   := $(IMAGE_PACKAGES) qemu-system-arm qemu-efi-arm u-boot-qemu
HOST_PACKAGES  := $(RUN_PACKAGES) clang libclang-rt-14-dev libgtest-dev libgmock-dev libunicorn-dev liblzma5 \
                  device-tree-compiler openssl sbsigntool swtpm
LINT_PACKAGES  := clang-format clang-tidy shellcheck

# File names reach the recipes through the environment, so neither make nor the shell reads anything into them.
VERBATIM := KERNEL KERNEL_BSS_SIZE OUT XZ_TARBALL LIBFDT_TARBALL
$(foreach name,$(VERBATIM),$(eval override export $(name) := $$(value $(name))))

FUZZERS      := $(patsubst tests/fuzz/%_fuzzer.cpp,%,$(wildcard tests/fuzz/*_fuzzer.cpp))
FUZZ_SECONDS := 300

PACK      := image/pack.py --link-arguments=build/target/image/link-arguments
CONFIGURE := cmake -G Ninja -S . --log-level=WARNING

.PHONY: help image run test bench fuzz lint format clean target host
.NOTPARALLEL:
.SILENT:

help:
	echo 'make image KERNEL=<flat kernel file> KERNEL_BSS_SIZE=<number> OUT=<file>'
	echo 'make run      boot the probe kernel in QEMU and show what it received'
	echo 'make test     all tests, then the format and lint checks'
	echo 'make bench    count the instructions of a boot, beside stock liblzma'
	echo 'make fuzz     fuzz all that reads outside data, for FUZZ_SECONDS ($(FUZZ_SECONDS))'
	echo 'make format   lay out the sources'

image: target
	$(PACK) --kernel="$$KERNEL" --bss-size="$$KERNEL_BSS_SIZE" --out="$$OUT"

run: target
	cmake/install-packages.sh $(RUN_PACKAGES)
	$(PACK) --kernel=build/target/tests/probe/probe.bin --bss-size=0 --out=build/probe.img
	tests/probe/run.sh build/probe.img

test: host
	ctest --test-dir build/host --parallel "$$(nproc)" --output-on-failure --no-tests=error
	$(MAKE) --no-print-directory lint

fuzz: host
	printf '%s\n' $(FUZZERS) | xargs -P 0 -I {} tests/fuzz/run.sh build {} build/corpus/{} -max_total_time=$(FUZZ_SECONDS)

bench: host
	bench/fetch-sample.sh build/sample.bin
	cmake --build build/target --target stock
	build/host/bench/bench build/sample.bin

lint: host
	cmake/install-packages.sh $(LINT_PACKAGES)
	cmake/lint.sh

format:
	cmake/install-packages.sh $(LINT_PACKAGES)
	cmake/lint.sh --format

clean:
	rm -rf build compile_commands.json

target:
	cmake/install-packages.sh $(IMAGE_PACKAGES)
	cmake/fetch-sources.sh build/third_party
	test -e build/target/build.ninja || $(CONFIGURE) -B build/target --toolchain cmake/arm-toolchain.cmake
	ln -sf build/target/compile_commands.json .
	cmake --build build/target

host: target
	cmake/install-packages.sh $(HOST_PACKAGES)
	test -e build/host/build.ninja || CC=clang CXX=clang++ $(CONFIGURE) -B build/host
	cmake --build build/host
