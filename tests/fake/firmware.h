// A UEFI firmware for the stub as compiled for the host, there to fail in ways that real firmware will not.
// It keeps account of all that it hands out, and aborts the program when the stub breaks one of UEFI's rules.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>

#include "tests/fake/memory.h"
#include "uefi/loaded_image.h"

std::u16string utf16(const std::string& ascii);

struct fake_variable {
  bytes value;
  uint32_t attributes = 0;
};

/// A handle.
struct fake_device {
  std::map<bytes, void*> protocols;
  bytes path;  ///< The node that leads to it, if any.
};

struct kernel_entry {
  uint32_t address;
  bytes tree;
};

class fake_firmware {
 public:
  /// Only one exists at a time. The stub's globals start afresh with it, as in a newly loaded image.
  fake_firmware();
  fake_firmware(const fake_firmware&) = delete;
  fake_firmware& operator=(const fake_firmware&) = delete;
  ~fake_firmware();

  /// Starts the stub at its entry point. EFI_SUCCESS means that it reached the kernel.
  EFI_STATUS boot();

  // What the stub finds.
  fake_memory memory;
  EFI_SYSTEM_TABLE& system_table;
  EFI_LOADED_IMAGE_PROTOCOL image = {};
  std::map<std::string, fake_variable> variables;  ///< By the vendor's first word in hex, a colon and the name.
  uint32_t cpsr = 0x1d3;
  uint32_t sctlr = 0xc5187d;
  uint32_t hsctlr = 0x30c50838;
  uint32_t id_mmfr0 = 0x10201105;
  uint32_t kernel_size = 0x100000;
  bool key_is_pressed = true;

  void set_load_options(const std::u16string& units);
  fake_device& add_device(const EFI_GUID& protocol, void* interface);
  void* add_table(const EFI_GUID& guid, const bytes& content);

  /// Keeps a device's state for as long as the firmware lasts.
  template <typename T>
  T& own(T state) {
    auto pointer = std::make_shared<T>(std::move(state));
    owned_.push_back(pointer);
    return *pointer;
  }

  /// Makes one call fail: the next that begins with `call`, after `skip` such.
  void fail(const std::string& call, EFI_STATUS status, size_t skip = 0);
  std::function<void(const std::string& call)> before_call;

  // What the stub did.
  std::vector<std::string> calls;  ///< Each as its name and the arguments that matter, such as "FreePages 0x1000 2".
  std::vector<std::u16string> writes;
  std::optional<kernel_entry> kernel;
  bytes virtual_map;
  int open_handles = 0;  ///< Files and events.

  /// All writes, with CR LF as LF again and without the "EFI stub: " before each message.
  std::string messages() const;
  std::vector<std::string> calls_to(const std::string& name) const;
  std::optional<bytes> table(const EFI_GUID& guid) const;
  void* table_address(const EFI_GUID& guid) const;

  /// The pool blocks of the stub's that are no installed table.
  size_t loose_pool_blocks() const;

  // For the services and the devices.
  EFI_STATUS begin_call(const std::string& call);
  std::list<fake_device> devices;
  std::vector<EFI_CONFIGURATION_TABLE> tables;
  bool has_exited = false;
  void install_table(const EFI_GUID& guid, void* table);

 private:
  struct planned_failure {
    std::string call;
    EFI_STATUS status;
    size_t skip;
  };

  std::list<planned_failure> failures_;
  std::vector<std::shared_ptr<void>> owned_;
};

/// The firmware that exists now.
fake_firmware& fake();

bytes guid_bytes(const EFI_GUID& guid);

/// Opens a service: notes the call, and returns from it if it is to fail.
#define BEGIN_CALL(call) \
  if (const EFI_STATUS planned = fake().begin_call(call); failed(planned)) return planned
