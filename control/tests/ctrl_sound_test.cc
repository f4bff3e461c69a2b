// The control's sounds seen from inside the process's sound layer (the control class linked
// directly, so that the test shares its sound layer): the WAVE resources play, and a looping
// ring stops when the control that started it goes.
#include <stdlib.h>

#include <filesystem>

#include "component.h"
#include "ctrl_class.h"
#include "ctrl_sound.h"
#include "reg_test_dir.h"
#include "sound.h"

namespace {

using component::Ref;
using component::Variant;

class CtrlSound : public RegTestDir {
 protected:
  void SetUp() override {
    RegTestDir::SetUp();
    std::filesystem::create_directories(dir_ + "/windows");
    setenv("WINDIR", (dir_ + "/windows").c_str(), 1);
    setenv("TELVOQ_SOUND_DEVICE", "null", 1);
  }
  void TearDown() override {
    platform::StopSound();
    RegTestDir::TearDown();
  }
  static Ref<component::Object> NewControl() { return Ref<component::Object>::Adopt(telvoq::NewKavlonClientCtrl()); }
  static Variant PlaySound(component::Object* o, std::int16_t mode) {
    Variant v;
    EXPECT_EQ(component::CallMethod(o, "PlaySound", {Variant::I2(mode)}, &v), component::S_OK);
    return v;
  }
};

TEST_F(CtrlSound, ThePlayerServesTheThreeResourcesAndNothingElse) {
  telvoq::WaveResourcePlayer player;
  const std::pair<int, bool> cases[] = {{201, true}, {202, true}, {203, true}, {200, false}, {204, false}};
  for (const auto& [id, accepted] : cases) {
    EXPECT_EQ(player.PlaySoundResource(id, false), accepted) << id;
    EXPECT_TRUE(player.StopSound());
    EXPECT_FALSE(platform::GetSoundStatus().playing) << id;
  }
}

TEST_F(CtrlSound, ALoopingRingStopsWithItsControl) {
  Ref<component::Object> o = NewControl();
  ASSERT_EQ(PlaySound(o.get(), 1), Variant::I2(1));
  EXPECT_TRUE(platform::GetSoundStatus().playing);
  o.reset();
  EXPECT_FALSE(platform::GetSoundStatus().playing);
}

TEST_F(CtrlSound, AnotherControlGoingLeavesTheRingAlone) {
  Ref<component::Object> ringing = NewControl();
  Ref<component::Object> other = NewControl();
  ASSERT_EQ(PlaySound(ringing.get(), 2), Variant::I2(1));
  other.reset();
  EXPECT_TRUE(platform::GetSoundStatus().playing);
  ASSERT_EQ(PlaySound(ringing.get(), 0), Variant::I2(1));
  EXPECT_FALSE(platform::GetSoundStatus().playing);
}

}  // namespace
