/*
 * Checks what a device answers when a test has set up no optional features. The answers come
 * partly from the interface's own defaults and partly from the unset fields of the fake device.
 */
#include "webapi/device_control.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_device.h"

namespace vormelind {
namespace {

TEST(DeviceControlTest, OptionalFeaturesAreAbsentByDefault) {
  testing::FakeDevice device;
  AudioReport audio;
  // The marker texts show that a refused report is left as the caller filled it.
  audio.last_event = "kept";
  FirmwareInfo firmware;
  firmware.waiting_for = "kept";

  EXPECT_EQ(device.timer(), nullptr);
  EXPECT_EQ(device.home_assistant(), nullptr);
  EXPECT_FALSE(device.audio(audio));
  EXPECT_EQ(audio.last_event, "kept");
  EXPECT_FALSE(device.play_test_sound("chirp", "", 50));
  EXPECT_EQ(device.claude(), nullptr);
  EXPECT_EQ(device.status_icons(), 0);
  EXPECT_FALSE(device.fireworks_active());
  EXPECT_EQ(device.journal(), nullptr);
  EXPECT_EQ(device.shown_accessories(), 0u);
  EXPECT_EQ(device.voice(), nullptr);
  EXPECT_EQ(device.calendar(), nullptr);
  EXPECT_EQ(device.music(), nullptr);
  EXPECT_FALSE(device.adult_locked());
  EXPECT_STREQ(device.build_id(), "");
  EXPECT_FALSE(device.firmware_info(firmware));
  EXPECT_EQ(firmware.waiting_for, "kept");
}

TEST(DeviceControlTest, RollbackIsRefusedWithItsWordOnlyWhenAsked) {
  testing::FakeDevice device;
  // The error pointer is optional: with null the refusal is the return value alone, with a string
  // the word replaces what was there.
  EXPECT_FALSE(device.firmware_rollback(nullptr));

  std::string error = "something else";
  EXPECT_FALSE(device.firmware_rollback(&error));
  EXPECT_EQ(error, "not_supported");
}

}  // namespace
}  // namespace vormelind
