// Input: group sizes and the owners' kinds, the phase, then a battle-orders
// record's request and three 16-byte orders as a peer sends them. The
// battle screen takes them (SetOrders), the other side's orders come from
// the rest of the input, and the whole round runs on the unseen path.
#include <cstring>
#include <memory>

#include "game/battle/fight_dialog.h"
#include "world/data2/global_data.h"
#include "world/scenario/opponent.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace {

// Every player in this target gets one of these from the factory that TRules connects; its hooks
// report success for any unit and do nothing, so no opponent logic runs during the round.
class TNoOpponent : public GameData::TOpponent {
 public:
  bool AddUnit(GameData::TUnit*) override { return true; }
  bool RemoveUnit(GameData::TUnit*, bool) override { return true; }
  void TakeTurn() override {}
  void Clear() override {}
};

// Reads the input front to back and yields 0 for every byte past its end, so a short input still
// gives full groups, units and orders.
struct TReader {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
  u8 Byte() { return At < Size ? Data[At++] : 0; }
  // Four bytes, low byte first: bytes 01 02 03 04 give 0x04030201.
  u32 Word() {
    u32 w = 0;
    for (i32 i = 0; i < 4; ++i) w |= u32{Byte()} << (8 * i);
    return w;
  }
};

struct TRules {
  Data2::TGlobalData Global{Data2::TGlobalData::TEmpty{}};
  TRules() {
    for (u32 id = 1; id <= 4; ++id) {
      GameData::TUnitPrototype p{};
      p.ID = id;
      p.Kind = id == 4 ? 4 : static_cast<i16>(id);
      std::strcpy(p.Name, "Einheit");
      p.Properties.Level = 1;
      p.Properties.HitPoints = {30, 30, 3, 1};
      p.Properties.Attack = {15, 15, 1, 1};
      p.Properties.ActionPoints = {12, 12, 1, 1};
      p.Properties.Mana = {20, 20, 1, 1};
      Global.UnitPrototypes.Add(p);
    }
    Global.AttackCost = 4;
    Global.DifficultyPercent[0] = Global.DifficultyPercent[1] = Global.DifficultyPercent[2] = 100;
    // Spells 65 to 126, 62 in all, with level cycling 1..5 and class 1..3 by number: spell 67 gets
    // level 1 + 67 % 5 = 3 and class 1 + 67 % 3 = 2. Odd numbers get target flags 2 and even ones
    // 17.
    for (i16 n = 65; n <= 126; ++n) {
      GameData::TSpellPrototype s{};
      s.Number = n;
      s.Usage = 2;
      s.Level = static_cast<i16>(1 + n % 5);
      s.Class = static_cast<i16>(1 + n % 3);
      s.TargetFlags = n % 2 ? 2 : 17;
      s.ManaCost = 3;
      s.APCost = 2;
      s.Params[2] = 100;
      Global.SpellPrototypes.Add(s);
    }
    // The rules must be filled in before the global pointer and the opponent factory are set.
    // Nothing in this file deletes TRules, so Global stays valid for the whole run.
    Data2::GlobalData = &Global;
    GameData::ConnectOpponent([](GameData::TPlayer*) -> std::unique_ptr<GameData::TOpponent> {
      return std::make_unique<TNoOpponent>();
    });
  }
};

// Made before the first input, so that the per-input time-out measures the
// input alone.
TRules* Rules;
// Made once with a null parent and reused. Each input opens its battle with StartBattle and closes
// it with End.
Main::TFightDialog* Dialog;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Rules = new TRules;
  Dialog = new Main::TFightDialog(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRules& rules = *Rules;
  Main::TFightDialog& dialog = *Dialog;
  TReader r{data, size};
  // Both sides have 1 to 3 units: a first byte of 5 gives 1 + 5 % 3 = 3 attackers.
  const i32 attackers = 1 + r.Byte() % 3, defenders = 1 + r.Byte() % 3;
  const u8 kinds = r.Byte();
  auto scenario = std::make_unique<GameData::TScenario>();
  scenario->SetSize(8, 8);
  for (i32 i = 0; i < 2; ++i) {
    auto* p = new GameData::TPlayer(scenario.get());
    // Player i's kind is the byte shifted right by 2*i, taken mod 3. With 0x0B, player 0 gets 11 %
    // 3 = 2 and player 1 gets (11 >> 2) % 3 = 2.
    p->Kind = static_cast<u8>((kinds >> (2 * i)) % 3);
    scenario->Players.Add(p);
  }
  scenario->Players[0]->Relations[1] = GameData::rHostile;
  GameData::TGroup* groups[2] = {};
  for (i32 k = 0; k < 2; ++k) {
    groups[k] = new GameData::TGroup(scenario.get());
    groups[k]->X = static_cast<i16>(20 + 40 * k);
    groups[k]->Y = 20;
    groups[k]->OwnerIndex = static_cast<u8>(k);
    scenario->AddMapObject(groups[k]);
    for (i32 i = 0; i < (k == 0 ? attackers : defenders); ++i) {
      auto* u = new GameData::TUnit;
      // Takes one of the four prototypes. The low bit of the next byte gives all spells or none.
      // Hit points lie in 0..39, so a unit may start at 0. RecalcEffective must follow these
      // writes so that the effective values use them.
      u->SetPrototype(&rules.Global.UnitPrototypes[r.Byte() % 4]);
      u->Base.KnownSpells = u->Base.AllowedSpells = r.Byte() & 1 ? ~0ull : 0;
      u->Base.HitPoints.Current = static_cast<i16>(r.Byte() % 40);
      u->RecalcEffective(true);
      scenario->AddUnit(u, true);
      groups[k]->AddUnit(u, false, true, false);
    }
  }
  dialog.StartBattle(groups[0], groups[1]);
  // There is one phase per State value, 0 then 1. Each phase reads a request word and twelve
  // words: 48 bytes, which make three 16-byte orders.
  for (i32 phase = 0; phase < 2; ++phase) {
    dialog.State = phase;
    const u32 request = r.Word();
    u32 orders[12];
    for (u32& w : orders) w = r.Word();
    dialog.SetOrders(request, orders);
    // Clears any request that SetOrders left pending before the next phase sets its orders.
    dialog.Request = Main::frNone;
  }
  dialog.ExecuteUnseenRound();
  (void)dialog.Fight.IsAttackerDefeated();
  // Closes the battle so the reused dialog can start the next input's battle. The scenario is
  // freed on return.
  dialog.End();
  return 0;
}
