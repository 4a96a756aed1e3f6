// A service that gives something back does so even when told to fail: the stub has then done its part.

#include "tests/fake/services.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tests/fake/firmware.h"

using std::to_string;

namespace {

// Notes and variable keys carry only the GUID's first word, so two GUIDs that share it look alike
// there.
std::string name_of(const EFI_GUID* guid) { return hex(guid->Data1); }

// For AllocateAddress, *address is the wanted start; with any other type it is taken as the
// highest address allowed, and the start found replaces it. A planned failure returns before
// anything is allocated.
EFI_STATUS AllocatePages(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memory_type, UINTN pages,
                         EFI_PHYSICAL_ADDRESS* address) {
  BEGIN_CALL("AllocatePages " + to_string(pages) + (type == AllocateAddress ? " at " : " below ") + hex(*address));
  require(memory_type == EfiLoaderData, "pages that are not loader data");
  if (type == AllocateAddress) return fake().memory.allocate_pages_at(*address, pages) ? EFI_SUCCESS : EFI_NOT_FOUND;
  return fake().memory.allocate_pages_below(*address, pages) ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS FreePages(EFI_PHYSICAL_ADDRESS address, UINTN pages) {
  fake().memory.free_pages(address, pages);
  return fake().begin_call("FreePages " + to_string(pages) + " at " + hex(address));
}

EFI_STATUS GetMemoryMap(UINTN* size, EFI_MEMORY_DESCRIPTOR* map, UINTN* key, UINTN* descriptor_size,
                        uint32_t* version) {
  BEGIN_CALL(map == nullptr ? "GetMemoryMap probe" : "GetMemoryMap read");
  const fake_memory& memory = fake().memory;
  // Stores the size needed and keeps the caller's for the comparison: two regions of 48 bytes make
  // 96. The size is thus set for a probe and for a read alike, but the key only by a full read.
  const UINTN room = std::exchange(*size, static_cast<UINTN>(memory.regions.size() * memory.descriptor_size));
  *descriptor_size = memory.descriptor_size;
  *version = 1;
  if (room < *size || map == nullptr) return EFI_BUFFER_TOO_SMALL;

  memset(map, 0, *size);
  // Entries lie descriptor_size apart, not sizeof *map, so the stub must step by the size it is
  // told. If that is 0, nothing is copied.
  for (size_t i = 0; i < memory.regions.size() && *size != 0; ++i) {
    memcpy(reinterpret_cast<char*>(map) + i * memory.descriptor_size, &memory.regions[i], sizeof *map);
  }
  *key = memory.map_key;
  return EFI_SUCCESS;
}

// Any type but loader data is noted as reclaim. A full pool sets *block to null, whereas a planned
// failure leaves it as it was.
EFI_STATUS AllocatePool(EFI_MEMORY_TYPE type, UINTN size, void** block) {
  BEGIN_CALL((type == EfiLoaderData ? "AllocatePool data " : "AllocatePool reclaim ") + to_string(size));
  *block = fake().memory.allocate_pool(type, size);
  return *block != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

EFI_STATUS FreePool(void* block) {
  fake().memory.free_pool(block);
  return fake().begin_call("FreePool");
}

// Only the addresses of these two matter, as the events' identities. All timers share one, so
// open_handles is what tells how many are open.
char timer_event;
char key_event;

EFI_STATUS CreateEvent(uint32_t type, UINTN level, void* function, void* context, EFI_EVENT* event) {
  BEGIN_CALL("CreateEvent");
  require(type == 0x80000000 && level == 0 && function == nullptr && context == nullptr, "not a plain timer");
  ++fake().open_handles;
  *event = &timer_event;
  return EFI_SUCCESS;
}

EFI_STATUS SetTimer(EFI_EVENT event, EFI_TIMER_DELAY type, uint64_t ticks) {
  require(event == &timer_event && type == TimerRelative, "not a relative timer");
  return fake().begin_call("SetTimer " + to_string(ticks));
}

// The key fires if key_is_pressed, else the timer does, set or not. With {key, timer} and no key
// pressed, *index is 1; if the list lacks the event that fires, *index equals count and the
// program aborts.
EFI_STATUS WaitForEvent(UINTN count, EFI_EVENT* events, UINTN* index) {
  BEGIN_CALL("WaitForEvent");
  *index =
      static_cast<UINTN>(std::find(events, events + count, fake().key_is_pressed ? &key_event : &timer_event) - events);
  require(*index < count, "waiting for ever");
  return EFI_SUCCESS;
}

EFI_STATUS CloseEvent(EFI_EVENT event) {
  // The count falls within the condition, after the && has made sure that it is the timer.
  require(event == &timer_event && --fake().open_handles >= 0, "closing an event that is not open");
  return fake().begin_call("CloseEvent");
}

// A null `interface` only asks whether the device has the protocol, as LocateHandle and
// LocateDevicePath do.
bool find_protocol(const fake_device& device, const EFI_GUID* guid, void** interface) {
  const auto found = device.protocols.find(guid_bytes(*guid));
  if (found == device.protocols.end()) return false;
  if (interface != nullptr) *interface = found->second;
  return true;
}

// A handle is the address of a fake_device. These live in a std::list, so handles stay valid as
// devices are added.
EFI_STATUS HandleProtocol(EFI_HANDLE handle, const EFI_GUID* guid, void** interface) {
  BEGIN_CALL("HandleProtocol " + name_of(guid));
  return find_protocol(*static_cast<fake_device*>(handle), guid, interface) ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS LocateProtocol(const EFI_GUID* guid, void* /*registration*/, void** interface) {
  BEGIN_CALL("LocateProtocol " + name_of(guid));
  for (const fake_device& device : fake().devices) {
    if (find_protocol(device, guid, interface)) return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS LocateHandle(EFI_LOCATE_SEARCH_TYPE /*type*/, const EFI_GUID* guid, void* /*key*/, UINTN* size,
                        EFI_HANDLE* list) {
  BEGIN_CALL("LocateHandle " + name_of(guid));
  std::vector<EFI_HANDLE> handles;
  for (fake_device& device : fake().devices) {
    if (find_protocol(device, guid, nullptr)) handles.push_back(&device);
  }
  // Comes before the exchange, so *size keeps its value when nothing is found. Afterwards it holds
  // the bytes needed, not the number of handles.
  if (handles.empty()) return EFI_NOT_FOUND;
  const UINTN room = std::exchange(*size, static_cast<UINTN>(handles.size() * sizeof(EFI_HANDLE)));
  if (room < *size) return EFI_BUFFER_TOO_SMALL;
  std::copy(handles.begin(), handles.end(), list);
  return EFI_SUCCESS;
}

EFI_STATUS LocateDevicePath(const EFI_GUID* guid, const EFI_DEVICE_PATH_PROTOCOL** path, EFI_HANDLE* handle) {
  BEGIN_CALL("LocateDevicePath " + name_of(guid));
  if (*path == nullptr) return EFI_INVALID_PARAMETER;
  // Only the first node is compared, header included, and *path then moves on to the node behind
  // it. The null check must come first, as Length is read through the pointer.
  const bytes first_node(reinterpret_cast<const char*>(*path), (*path)->Length);
  for (fake_device& device : fake().devices) {
    if (device.path != first_node || !find_protocol(device, guid, nullptr)) continue;
    *path = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(reinterpret_cast<const char*>(*path) + first_node.size());
    *handle = &device;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS InstallConfigurationTable(const EFI_GUID* guid, void* table) {
  const EFI_STATUS status = fake().begin_call((table != nullptr ? "InstallTable " : "RemoveTable ") + name_of(guid));
  // A failed installation leaves the tables as they were, but a removal takes place even if told
  // to fail.
  if (succeeded(status) || table == nullptr) fake().install_table(*guid, table);
  return status;
}

EFI_STATUS ExitBootServices(EFI_HANDLE image, UINTN key) {
  BEGIN_CALL("ExitBootServices");
  require(image == &fake().devices.front(), "not the image's handle");
  // Whatever raised map_key since the map was read, be it a pool block or a line of output, makes
  // the key stale. The stub must then read the map again before another try.
  fake().has_exited = key == fake().memory.map_key;
  return fake().has_exited ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

EFI_STATUS Stall(UINTN microseconds) { return fake().begin_call("Stall " + to_string(microseconds)); }

EFI_STATUS DisconnectController(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child) {
  require(driver == nullptr && child == nullptr, "only some drivers disconnected");
  // Raised before the status is known, so even a failed disconnection outdates the map.
  ++fake().memory.map_key;
  return fake().begin_call("DisconnectController " + static_cast<fake_device*>(controller)->path);
}

EFI_STATUS SetVirtualAddressMap(UINTN size, UINTN descriptor_size, uint32_t version, EFI_MEMORY_DESCRIPTOR* map) {
  BEGIN_CALL("SetVirtualAddressMap");
  require(descriptor_size == fake().memory.descriptor_size && version == 1, "descriptors of another kind");
  // A copy of the bytes, so that a test can look at the map whatever becomes of the stub's buffer.
  fake().virtual_map.assign(reinterpret_cast<char*>(map), size);
  return EFI_SUCCESS;
}

// Narrows each UTF-16 unit to a char, which keeps ASCII names intact.
std::string variable_key(const char16_t* name, const EFI_GUID* vendor) {
  const std::u16string_view units = name;
  return name_of(vendor) + ":" + std::string(units.begin(), units.end());
}

EFI_STATUS GetVariable(const char16_t* name, const EFI_GUID* vendor, uint32_t* attributes, UINTN* size, void* data) {
  BEGIN_CALL("GetVariable " + variable_key(name, vendor));
  const auto found = fake().variables.find(variable_key(name, vendor));
  if (found == fake().variables.end()) return EFI_NOT_FOUND;
  const fake_variable& variable = found->second;
  // A size of 0 works as a probe: a value of 5 bytes sets *size to 5 and leaves `data` and
  // `attributes` alone. An empty variable succeeds at once.
  const UINTN room = std::exchange(*size, static_cast<UINTN>(variable.value.size()));
  if (room < *size) return EFI_BUFFER_TOO_SMALL;
  variable.value.copy(static_cast<char*>(data), *size);
  if (attributes != nullptr) *attributes = variable.attributes;
  return EFI_SUCCESS;
}

EFI_STATUS SetVariable(const char16_t* name, const EFI_GUID* vendor, uint32_t attributes, UINTN size,
                       const void* /*data*/) {
  BEGIN_CALL("SetVariable " + variable_key(name, vendor));
  require(attributes == 0 && size == 0, "the stub only ever deletes variables");
  return fake().variables.erase(variable_key(name, vendor)) != 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
}

EFI_STATUS OutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* /*self*/, const char16_t* text) {
  fake().writes.emplace_back(text);
  ++fake().memory.map_key;  // A real console may allocate.
  return fake().begin_call("OutputString");
}

// Gives a space whether or not key_is_pressed is set; WaitForEvent is what goes by that.
EFI_STATUS ReadKeyStroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL* /*self*/, EFI_INPUT_KEY* key) {
  *key = {0, u' '};
  return fake().begin_call("ReadKeyStroke");
}

}  // namespace

// The tables are static because the system table keeps pointers to them. They can serve one
// firmware after another, since the services reach the current one through fake(). A service left
// out here is null.
void fill_system_table(EFI_SYSTEM_TABLE& table) {
  static EFI_BOOT_SERVICES boot = {.AllocatePages = AllocatePages,
                                   .FreePages = FreePages,
                                   .GetMemoryMap = GetMemoryMap,
                                   .AllocatePool = AllocatePool,
                                   .FreePool = FreePool,
                                   .CreateEvent = CreateEvent,
                                   .SetTimer = SetTimer,
                                   .WaitForEvent = WaitForEvent,
                                   .CloseEvent = CloseEvent,
                                   .HandleProtocol = HandleProtocol,
                                   .LocateHandle = LocateHandle,
                                   .LocateDevicePath = LocateDevicePath,
                                   .InstallConfigurationTable = InstallConfigurationTable,
                                   .ExitBootServices = ExitBootServices,
                                   .Stall = Stall,
                                   .DisconnectController = DisconnectController,
                                   .LocateProtocol = LocateProtocol};
  static EFI_RUNTIME_SERVICES runtime = {
      .SetVirtualAddressMap = SetVirtualAddressMap, .GetVariable = GetVariable, .SetVariable = SetVariable};
  static EFI_SIMPLE_TEXT_INPUT_PROTOCOL input = {.ReadKeyStroke = ReadKeyStroke, .WaitForKey = &key_event};
  static EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL output = {.OutputString = OutputString};

  memcpy(&table.Hdr.Signature, "IBI SYST", sizeof table.Hdr.Signature);
  table.ConIn = &input;
  table.ConOut = &output;
  table.RuntimeServices = &runtime;
  table.BootServices = &boot;
}
