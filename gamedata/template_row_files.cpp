// The files of the template rows. This source includes every generated header of gamedata/proto
// and is compiled as C++17: a row field is named `requires`, which protoc does not rename and
// C++20 reserves, so no C++20 source includes those headers.
#include <google/protobuf/descriptor.h>

#include <vector>

#include "gamedata/proto/action_condition_rows.pb.h"
#include "gamedata/proto/arena_battle_rows.pb.h"
#include "gamedata/proto/board_rows.pb.h"
#include "gamedata/proto/boss_rows.pb.h"
#include "gamedata/proto/building_rows.pb.h"
#include "gamedata/proto/camp_rows.pb.h"
#include "gamedata/proto/character_rows.pb.h"
#include "gamedata/proto/chat_user_rows.pb.h"
#include "gamedata/proto/chip_rows.pb.h"
#include "gamedata/proto/dragon_rows.pb.h"
#include "gamedata/proto/drop_reward_rows.pb.h"
#include "gamedata/proto/hero_growth_rows.pb.h"
#include "gamedata/proto/item_equip_rows.pb.h"
#include "gamedata/proto/level_editor_rows.pb.h"
#include "gamedata/proto/level_setting_rows.pb.h"
#include "gamedata/proto/lottery_mail_rows.pb.h"
#include "gamedata/proto/match_rule_rows.pb.h"
#include "gamedata/proto/player_profile_rows.pb.h"
#include "gamedata/proto/player_state_rows.pb.h"
#include "gamedata/proto/plot_rows.pb.h"
#include "gamedata/proto/quest_stage_rows.pb.h"
#include "gamedata/proto/replay_rows.pb.h"
#include "gamedata/proto/row_options.pb.h"
#include "gamedata/proto/shared_enums.pb.h"
#include "gamedata/proto/shop_rows.pb.h"
#include "gamedata/proto/skill_rows.pb.h"
#include "gamedata/proto/skill_unit_rows.pb.h"
#include "gamedata/proto/swap_match_rows.pb.h"
#include "gamedata/proto/task_tutorial_rows.pb.h"
#include "gamedata/proto/weapon_map_rows.pb.h"

namespace gamedata {

using google::protobuf::FileDescriptor;
using namespace Velotra::Common::Config;  // NOLINT(google-build-using-namespace)

const std::vector<const FileDescriptor*>& TemplateRowFiles() {
  static const std::vector<const FileDescriptor*> files = {
      PBAction::descriptor()->file(),
      PBArenaRankReward::descriptor()->file(),
      PBChessBoard::descriptor()->file(),
      PBBossRule::descriptor()->file(),
      PBBuilding::descriptor()->file(),
      PBCampBuilding::descriptor()->file(),
      PBCharacter::descriptor()->file(),
      PBEmoji::descriptor()->file(),
      PBChipDefinition::descriptor()->file(),
      PBDragonData::descriptor()->file(),
      PBDropEntity::descriptor()->file(),
      PBHeroLevelSystemLevelList::descriptor()->file(),
      PBItem::descriptor()->file(),
      PBEditorConfig::descriptor()->file(),
      PBLevelDescription::descriptor()->file(),
      PBLotteryList::descriptor()->file(),
      PBChipMatchRule::descriptor()->file(),
      PBPlayerLevelList::descriptor()->file(),
      PBPlayerData::descriptor()->file(),
      PBPlotStep::descriptor()->file(),
      PBQuestEntranceList::descriptor()->file(),
      PBMatch3Replay::descriptor()->file(),
      EColor_descriptor()->file(),
      PBShopList::descriptor()->file(),
      PBSkill::descriptor()->file(),
      PBSkillEffectUnit::descriptor()->file(),
      PBSwapTips::descriptor()->file(),
      PBTask::descriptor()->file(),
      PBWeaponConfig::descriptor()->file(),
  };
  return files;
}

}  // namespace gamedata
