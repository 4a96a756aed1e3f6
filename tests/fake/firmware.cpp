/*
 * Runs the real stub entry inside the test process against a firmware made of tables, pools and
 * logs. Constructing the fake makes it the current one and resets the stub's globals; a test then
 * adds devices, tables and failures and calls boot. Services and devices report through
 * begin_call, which logs them, checks on which side of the exit they come and injects failures. If
 * the stub reaches the kernel, enter_boot_path_from_uefi records what it was given and jumps back
 * into boot; otherwise the stub returns its error.
 */
#include "tests/fake/firmware.h"

#include <algorithm>
#include <csetjmp>
#include <tuple>

#include "handover.h"
#include "kernel_tables.h"
#include "runtime/address.h"
#include "stub/console.h"
#include "stub/entry.h"
#include "stub/firmware.h"
#include "stub/machine.h"
#include "stub/options.h"
#include "stub/services/video_option.h"
#include "stub/volume.h"
#include "tests/fake/services.h"

namespace {

// What fake() returns. The protocol functions are plain C callbacks, and this is how they find
// their firmware, so only one may exist at a time.
fake_firmware* current = nullptr;
// Set by boot and used by enter_boot_path_from_uefi, so it's valid only while boot is running.
std::jmp_buf kernel_reached;

void reset_stub() {
  auto globals = std::tie(message_threshold, opt_noinitrd, opt_novamap, opt_disable_early_pci_dma, opt_nokaslr,
                          opt_nochunk, opt_efi_flag, video_request, path_from_text_protocol);
  // Initialised once, on the first call, which comes before that first test has run the stub. The
  // lambda takes its arguments by value, so these are copies and not references to the globals.
  static const auto as_loaded = std::apply([](auto... values) { return std::tuple(values...); }, globals);
  // globals is a tuple of references, so this one assignment writes to every variable in it.
  globals = as_loaded;
}

}  // namespace

fake_firmware& fake() { return *current; }

std::u16string utf16(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

bytes guid_bytes(const EFI_GUID& guid) { return {reinterpret_cast<const char*>(&guid), sizeof guid}; }

fake_firmware::fake_firmware()
    : system_table(*static_cast<EFI_SYSTEM_TABLE*>(memory.place(bytes(sizeof(EFI_SYSTEM_TABLE), '\0')))) {
  require(current == nullptr, "two fake firmwares at once");
  // Set before anything is filled in, so that code which goes through fake() already works during
  // construction.
  current = this;
  fill_system_table(system_table);
  // The image's device has to be added first, as boot passes the front device as the image handle.
  // The next one is the volume that it was loaded from.
  add_device(EFI_LOADED_IMAGE_PROTOCOL_GUID, &image);
  image.DeviceHandle = &devices.emplace_back();

  reset_stub();
  firmware_system_table = &system_table;
}

fake_firmware::~fake_firmware() {
  require(open_handles == 0, "a file or an event was left open");
  // The configuration table still points to these blocks when the kernel takes over, so freeing
  // one would leave it a dangling pointer.
  for (const EFI_CONFIGURATION_TABLE& entry : tables) {
    require(memory.pool.contains(entry.VendorTable), "an installed table was freed");
  }
  current = nullptr;
}

EFI_STATUS fake_firmware::boot() {
  // The constructor set this for tests that call parts of the stub directly. Here the entry has to
  // set it from its own argument.
  firmware_system_table = nullptr;
  // The first pass yields 0 and goes on to the stub. The jump from the kernel's entry lands here a
  // second time with 1, which counts as success.
  if (setjmp(kernel_reached) != 0) return EFI_SUCCESS;
  const EFI_STATUS status = uefi_image_entry(&devices.front(), &system_table);
  // A stub that boots never returns. One that does return must report a failure and must still
  // have boot services.
  require(failed(status) && !has_exited, "the stub returned with no error, or after the exit");
  return status;
}

void fake_firmware::set_load_options(const std::u16string& units) {
  // The text goes in without a terminator, and the size is in bytes: five units make 10.
  const bytes raw(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
  image.LoadOptions = static_cast<char16_t*>(memory.place(raw));
  image.LoadOptionsSize = static_cast<uint32_t>(raw.size());
}

fake_device& fake_firmware::add_device(const EFI_GUID& protocol, void* interface) {
  fake_device& device = devices.emplace_back();
  device.protocols[guid_bytes(protocol)] = interface;
  return device;
}

void* fake_firmware::add_table(const EFI_GUID& guid, const bytes& content) {
  void* const table = memory.place(content);
  install_table(guid, table);
  return table;
}

void fake_firmware::install_table(const EFI_GUID& guid, void* table) {
  // A GUID has at most one entry, so installing over an old one replaces it. A null table only
  // removes, and then there must be something to remove.
  const size_t removed =
      std::erase_if(tables, [&](auto& entry) { return guid_bytes(entry.VendorGuid) == guid_bytes(guid); });
  require(table != nullptr || removed != 0, "removing a table that is not installed");
  if (table != nullptr) tables.push_back({guid, table});
  // Adding an entry may move the vector's storage, so the address is published anew each time.
  system_table.ConfigurationTable = tables.data();
  system_table.NumberOfTableEntries = static_cast<UINTN>(tables.size());
  // Installing a table can change the memory map, so a key fetched earlier no longer matches.
  ++memory.map_key;
}

void fake_firmware::fail(const std::string& call, EFI_STATUS status, size_t skip) {
  failures_.push_back({call, status, skip});
}

EFI_STATUS fake_firmware::begin_call(const std::string& call) {
  // Before the exit every call but SetVirtualAddressMap is allowed, and after it only that one.
  require(has_exited == call.starts_with("SetVirtualAddressMap"), call + " on the wrong side of the exit");
  calls.push_back(call);
  // Runs ahead of the search below, so the hook can still arrange a failure for this very call.
  if (before_call) before_call(call);

  for (auto failure = failures_.begin(); failure != failures_.end(); ++failure) {
    // The count goes down only on calls whose text begins as asked: with a skip of 2, two of them
    // pass and the third fails. The entry is then erased, so each failure strikes once.
    if (call.starts_with(failure->call) && failure->skip-- == 0) {
      const EFI_STATUS status = failure->status;
      failures_.erase(failure);
      return status;
    }
  }
  return EFI_SUCCESS;
}

std::string fake_firmware::messages() const {
  std::string text;
  for (const std::u16string& write : writes) {
    // The prefix is dropped only when it's a write of its own. Carriage returns go too, so that
    // tests can compare with plain newlines.
    if (write == u"EFI stub: ") continue;
    for (const char16_t unit : write) text.append(unit == u'\r' ? 0 : 1, static_cast<char>(unit));
  }
  return text;
}

std::vector<std::string> fake_firmware::calls_to(const std::string& name) const {
  std::vector<std::string> matching;
  std::copy_if(calls.begin(), calls.end(), back_inserter(matching), [&](auto& call) { return call.starts_with(name); });
  return matching;
}

void* fake_firmware::table_address(const EFI_GUID& guid) const {
  for (const EFI_CONFIGURATION_TABLE& entry : tables) {
    if (guid_bytes(entry.VendorGuid) == guid_bytes(guid)) return entry.VendorTable;
  }
  return nullptr;
}

std::optional<bytes> fake_firmware::table(const EFI_GUID& guid) const {
  void* const address = table_address(guid);
  if (address == nullptr) return std::nullopt;
  // The pool knows the block's size but not how much of it is in use, so the result is the whole
  // block. An address that doesn't start a pool block throws.
  return bytes(static_cast<char*>(address), memory.pool.at(address).size);
}

// Counts the blocks the stub allocated and neither freed nor installed as a configuration table,
// which makes a leak visible.
size_t fake_firmware::loose_pool_blocks() const {
  return std::count_if(memory.pool.begin(), memory.pool.end(), [this](const auto& block) {
    return block.second.is_the_stubs &&
           std::none_of(tables.begin(), tables.end(), [&](auto& entry) { return entry.VendorTable == block.first; });
  });
}

// These five replace routines that read the processor or the image, and answer with whatever the
// test put into the fake.
uint32_t read_cpsr() { return fake().cpsr; }
uint32_t read_sctlr() { return fake().sctlr; }
uint32_t read_hsctlr() { return fake().hsctlr; }
uint32_t read_id_mmfr0() { return fake().id_mmfr0; }
uint32_t read_payload_size_word() { return fake().kernel_size; }

void enter_boot_path_from_uefi(uint32_t kernel_address, uint32_t tree_address, uint32_t tree_size) {
  const auto* const map = static_cast<boot_memory_map*>(fake().table_address(boot_memory_map_guid));
  require(fake().has_exited, "the kernel was entered before boot services had ended");
  // The key moves on with later changes to memory, so equality shows that nothing was changed
  // after the stub fetched the map it hands over.
  require(map != nullptr && map->current_map_key == fake().memory.map_key, "the kernel's memory map is not the last");
  // The tree is copied now, so that tests can look at it after the run whatever becomes of its
  // memory.
  fake().kernel = {kernel_address, bytes(pointer_to<char>(tree_address), tree_size)};
  std::longjmp(kernel_reached, 1);
}
