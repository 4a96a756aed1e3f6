/*
 * Builds QEMU command lines, runs the probe kernel in a scratch folder and hands back the console,
 * the exit status and the saved files. One boot() places an image in memory behind a small
 * launcher, the other starts U-Boot or UEFI firmware and answers its prompts. The scratch folder
 * is the emulator's working directory: inputs are put there under relative names, and the probe's
 * files appear there for boot_report to read.
 */
#include "tests/rig/emulator.h"

#include <unistd.h>

#include <optional>

namespace fs = std::filesystem;

namespace {

// Where in the launcher's binary the five request words lie; it has to agree with the launcher's
// source.
constexpr size_t launcher_request_offset = 0x20;

void append(command& to, const command& arguments) { to.insert(to.end(), arguments.begin(), arguments.end()); }

// Semihosting is how the probe prints and writes files. With -no-reboot a reset ends the emulator,
// so a guest that resets itself cannot loop.
command qemu(const std::string& machine, const std::string& cpu) {
  return {"qemu-system-arm", "-M",       machine, "-cpu",         cpu,    "-m",   "256",
          "-nodefaults",     "-display", "none",  "-semihosting", "-nic", "none", "-no-reboot"};
}

// Returns the name and not the full path, because the emulator resolves it against the folder it
// runs in.
std::string put_file(const fs::path& folder, const std::string& name, const bytes& content) {
  write_file(folder / name, content);
  return name;
}

// The file is named after its address, which keeps pieces loaded at different addresses apart.
// With force-raw the bytes are placed unchanged, even if they look like an executable format.
command load_at(const fs::path& folder, uint32_t address, const bytes& content) {
  return {"-device", "loader,force-raw=on,addr=" + hex(address) + ",file=" + put_file(folder, hex(address), content)};
}

command firmware_arguments(firmware runs) {
  if (runs == firmware::u_boot) return {"-bios", "/usr/lib/u-boot/qemu_arm/u-boot.bin"};
  // The order matters: the first flash drive holds the code, the second the variables. Writes to
  // the variables go to a temporary snapshot, so boots do not affect each other through the
  // installed file.
  return {"-drive", "if=pflash,format=raw,readonly=on,file=/usr/share/AAVMF/AAVMF32_CODE.fd", "-drive",
          "if=pflash,format=raw,snapshot=on,file=/usr/share/AAVMF/AAVMF32_VARS.fd"};
}

command media_arguments(const firmware_board& board, const fs::path& folder) {
  command arguments;
  // Inputs go into a subfolder, away from the files that the probe saves beside it.
  if (!board.image.empty()) append(arguments, {"-kernel", put_file(folder, "in/image", board.image)});
  if (!board.command_line.empty()) append(arguments, {"-append", board.command_line});
  if (!board.initrd.empty()) append(arguments, {"-initrd", put_file(folder, "in/initrd", board.initrd)});
  for (const auto& [name, content] : board.disk) put_file(folder / "disk", name, content);
  if (!board.disk.empty()) {
    // QEMU presents the folder "disk" as a FAT volume, so the files have to be written before it
    // starts.
    append(arguments, {"-drive", "if=none,id=disk,format=raw,readonly=on,file=fat:disk", "-device",
                       "virtio-blk-pci,drive=disk,addr=8"});
  }
  return arguments;
}

command start_tpm(std::optional<process>& tpm, const fs::path& folder) {
  // The process is stored in the caller's variable because it has to outlive this function and
  // serve the emulator until that ends.
  tpm.emplace(command{"swtpm", "socket", "--tpm2", "--tpmstate", "dir=.", "--ctrl", "type=unixio,path=tpm.socket"},
              folder);
  // QEMU connects to the socket as it starts, so the socket must exist by then. The wait lasts at
  // most 3000 times 10 ms, about 30 seconds, and then the boot goes ahead regardless.
  for (int tries = 0; tries < 3000 && !fs::exists(folder / "tpm.socket"); ++tries) usleep(10000);
  return {"-chardev", "socket,id=tpm,path=tpm.socket", "-tpmdev", "emulator,id=tpm,chardev=tpm",
          "-device",  "tpm-tis-device,tpmdev=tpm"};
}

}  // namespace

// The line break, the indent and the colon are part of the search, so "size" is not found within
// "kernel size". They must match what the probe's report_text prints.
bool boot_report::has(const std::string& name) const { return console.find("\n  " + name + ": ") != std::string::npos; }

std::string boot_report::text(const std::string& name) const {
  if (!has(name)) throw std::runtime_error("the probe did not report '" + name + "':\n" + console);
  const std::string label = "\n  " + name + ": ";
  // Skips the padding that aligns the values, then takes the rest of the line. If a name was
  // reported more than once, the first line counts.
  const size_t start = console.find_first_not_of(' ', console.find(label) + label.size());
  return console.substr(start, console.find('\n', start) - start);
}

uint32_t boot_report::number(const std::string& name) const {
  // Base 0 lets the prefix decide, so 0x0000002f reads as 47.
  return static_cast<uint32_t>(std::stoul(text(name), nullptr, 0));
}

bytes boot_report::saved(const std::string& name) const {
  if (!fs::exists(folder / name)) throw std::runtime_error("the probe did not save '" + name + "':\n" + console);
  return read_file(folder / name);
}

testing::AssertionResult kernel_ran(const boot_report& boot, const boot_image& image) {
  const auto failure = [&boot](const char* what) {
    return testing::AssertionFailure() << what << ":\n" << boot.console;
  };
  // This check comes first because the ones below throw if their file or line is missing. A test
  // should get a failure with the console's text instead.
  if (boot.exit_status != 0 || !boot.has("r0")) return failure("the kernel did not run to its end");
  if (boot.saved("kernel") != image.kernel) return failure("the kernel's bytes differ");
  if (boot.number("r0") != 0) return failure("r0 is not 0");
  if (boot.text("MMU") != "off" || boot.text("data cache") != "off") return failure("the MMU or data cache is on");
  return testing::AssertionSuccess();
}

boot_report boot(const bare_board& board, const bytes& image) {
  const fs::path folder = make_scratch_folder();
  // The last word is the address to jump to, the load address plus the entry offset. The five
  // words overwrite 20 bytes of the launcher in place, so its length does not change.
  const bytes request = words({board.r0, board.r1, board.r2, board.cpsr, board.load_address + board.entry_offset});
  const bytes launcher =
      read_file(target_folder / "tests/probe/launcher.bin").replace(launcher_request_offset, request.size(), request);

  command arguments = qemu(board.machine, board.cpu);
  // The machine "none" has no firmware slot, so there the launcher is loaded at address 0 like any
  // other piece of memory.
  append(arguments, board.machine == "none" ? load_at(folder, 0, launcher)
                                            : command{"-bios", put_file(folder, "launcher", launcher)});
  append(arguments, load_at(folder, board.load_address, image));
  for (const auto& [address, content] : board.memory) append(arguments, load_at(folder, address, content));
  // Ties the guest's clock to the number of instructions executed, one per nanosecond, and not to
  // the host's speed.
  if (board.count_instructions) append(arguments, {"-icount", "shift=0,sleep=off"});

  process emulator(arguments, folder);
  const int status = emulator.finish();
  return {status, emulator.output(), folder};
}

boot_report boot(const firmware_board& board) {
  const fs::path folder = make_scratch_folder();
  // Without highmem the devices stay below 4 GiB, in reach of 32-bit pointers such as those the
  // probe uses for PCI.
  command arguments = qemu(board.hyp_mode ? "virt,highmem=off,virtualization=on" : "virt,highmem=off", "cortex-a15");
  append(arguments, {"-serial", "stdio"});
  append(arguments, firmware_arguments(board.runs));
  append(arguments, media_arguments(board, folder));
  for (const std::string& device : board.devices) append(arguments, {"-device", device});
  // Declared before the emulator so that it is destroyed after it.
  std::optional<process> tpm;
  if (board.tpm) append(arguments, start_tpm(tpm, folder));

  process emulator(arguments, folder);
  if (board.runs == firmware::u_boot && emulator.wait_for("Hit any key to stop autoboot")) emulator.type("\n");
  // Prompts are awaited in the order given, and an answer is typed only once its prompt has
  // appeared.
  for (const auto& [prompt, answer] : board.dialogue) {
    if (emulator.wait_for(prompt)) emulator.type(answer);
  }
  // The reported time runs from the last answer to the emulator's exit, which leaves out the
  // firmware's start and the dialogue.
  const auto answered = std::chrono::steady_clock::now();
  const int status = emulator.finish();
  return {status, emulator.output(), folder, std::chrono::steady_clock::now() - answered};
}

firmware_board shell_board(const std::vector<std::string>& commands, std::map<std::string, bytes> files) {
  // Replaces a startup.nsh among the caller's files. The final "reset -s" shuts the machine down,
  // which ends the emulator if the commands return to the shell.
  bytes& script = files["startup.nsh"] = "fs0:\r\n";
  for (const std::string& line : commands) script += line + "\r\n";
  script += "reset -s\r\n";
  return {.disk = std::move(files), .dialogue = {{"any other key to continue", "\r"}}};
}
