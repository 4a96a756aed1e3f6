#include "stub/services/random_seed.h"

#include <gmock/gmock.h>

#include "kernel_tables.h"
#include "tests/fake/devices.h"

namespace {

const std::string variable = "0x1ce1e5bc:RandomSeed";
const bytes raw(32, 'R');

bytes table_of(const bytes& seed) { return little_endian(seed.size(), 4) + seed; }

TEST(RandomSeed, JoinsWhatItCanGetAndDestroysItsSources) {
  const struct {
    const char* failing_call;
    EFI_STATUS failure;
    bytes earlier, seed;
    size_t room;
  } cases[] = {
      {"none", EFI_SUCCESS, "old", raw + "variable" + "old", 43},
      {"none", EFI_SUCCESS, bytes(512, 'o'), raw + "variable" + bytes(512, 'o'), 552},
      {"none", EFI_SUCCESS, bytes(513, 'o'), raw + "variable", 40},
      {"LocateProtocol", EFI_NOT_FOUND, "old", "variableold", 11},
      {"GetRNG 0xe43176d7", EFI_UNSUPPORTED, "old", bytes(32, 'D') + "variable" + "old", 43},
      {"GetRNG 0xe43176d7", EFI_DEVICE_ERROR, "old", "variableold", 43},
      {"GetVariable", EFI_NOT_FOUND, "old", raw + "old", 35},
      {"SetVariable", EFI_DEVICE_ERROR, "old", raw + "old", 43},
  };
  for (const auto& [failing_call, failure, earlier, seed, room] : cases) {
    SCOPED_TRACE(failing_call);
    fake_firmware firmware;
    add_rng();
    firmware.variables[variable] = {"variable"};
    firmware.add_table(random_seed_table_guid, table_of(earlier));
    firmware.fail(failing_call, failure);
    ASSERT_EQ(install_random_seed_table(), EFI_SUCCESS);

    const bytes table = firmware.table(random_seed_table_guid).value();
    EXPECT_THAT(table, testing::StartsWith(table_of(seed)));
    EXPECT_THAT(firmware.calls, testing::Contains("AllocatePool reclaim " + std::to_string(4 + room)));
    const bool variable_used = seed.find("variable") != bytes::npos;
    EXPECT_EQ(firmware.variables.empty(), variable_used);
    EXPECT_EQ(table.find("able") != bytes::npos, variable_used);

    const bytes wiped = little_endian(earlier.size(), 4) + bytes(earlier.size(), '\0');
    EXPECT_EQ(firmware.memory.freed_pool, earlier.size() <= 512 ? std::vector{wiped} : std::vector<bytes>());
    EXPECT_EQ(firmware.messages(), "");
  }
}

TEST(RandomSeed, WithoutANewSeedTheEarlierOneStays) {
  const std::string retaining = "WARNING: Retaining bootloader-supplied seed only";
  const std::string no_seed = "WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL or EFI variable\n" + retaining;
  const struct {
    std::function<void()> prepare;
    EFI_STATUS status;
    std::string messages;
  } cases[] = {
      {[] { fake().variables.clear(); }, EFI_NOT_FOUND, ""},
      {[] { fake().fail("AllocatePool", EFI_OUT_OF_RESOURCES); }, EFI_OUT_OF_RESOURCES,
       "WARNING: Failed to allocate memory for RNG seed.\n" + retaining},
      {[] { fake().fail("SetVariable", EFI_DEVICE_ERROR); }, EFI_DEVICE_ERROR, no_seed},
      {[] { fake().fail("InstallTable", EFI_DEVICE_ERROR); }, EFI_DEVICE_ERROR, no_seed},
      // Every call succeeds, but the variable has emptied since it was sized.
      {[] {
         fake().before_call = [](const std::string& call) {
           if (call.starts_with("AllocatePool")) fake().variables[variable] = {};
         };
       },
       EFI_NOT_FOUND, no_seed},
  };
  for (const auto& [prepare, status, messages] : cases) {
    fake_firmware firmware;
    firmware.variables[variable] = {"variable"};
    firmware.add_table(random_seed_table_guid, table_of("old"));
    prepare();
    EXPECT_EQ(install_random_seed_table(), status);
    EXPECT_EQ(firmware.messages(), messages);
    EXPECT_EQ(firmware.table(random_seed_table_guid), table_of("old"));
    EXPECT_THAT(firmware.memory.freed_pool, testing::Each(bytes(15, '\0')));
    EXPECT_EQ(firmware.loose_pool_blocks(), 0U);
  }
}

TEST(RandomSeed, FillFromRngUsesTheDefaultAlgorithm) {
  fake_firmware firmware;
  std::vector<uint8_t> buffer(3, 'x');
  EXPECT_EQ(fill_from_rng(buffer), EFI_NOT_FOUND);
  EXPECT_THAT(buffer, testing::Each('x'));
  add_rng();
  EXPECT_EQ(fill_from_rng(buffer), EFI_SUCCESS);
  EXPECT_THAT(buffer, testing::Each('D'));
}

}  // namespace
