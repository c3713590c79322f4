/*
 * Builds a scenario file with the game's own classes while the build's world stands in for the
 * game's global data. TBuildWorld swaps in the demo's prototypes, sprites, slopes and a seeded
 * random stream, and puts the old ones back when it goes. TScenarioMaker owns one such world and
 * one TScenario, and its Add methods each create an object, give it a fresh ID from the scenario
 * where it needs one, and register it. Bytes then prepares the scenario as a load would see it and
 * serialises it. Players must be added before groups or cities whose owners must resolve when
 * Bytes hands units to the opponents.
 */
#include "tools/demodata/scenario/scenario_maker.h"

#include <algorithm>

namespace Builder::ScenarioMaking {

// The old global pointer and random state are taken in the initialisers, before anything changes
// them, so the destructor can always restore them.
TBuildWorld::TBuildWorld(u32 seed) : Saved(Data2::GlobalData), SavedRandom(RandomMain) {
  SeedRandom(RandomMain, seed);
  Data::TMemoryStream units(UnitPrototypeFile());
  ReadUnitPrototypes(units, Global.UnitPrototypes, [](u32) { return nullptr; });
  Global.NormalMorale = DemoNormalMorale;
  // The demo's slopes, so that a way the builder reckons is one the
  // game's walks can take.
  Data2::TGlobalData rules{Data2::TGlobalData::TEmpty{}};
  Data::TMemoryStream text(RulesFile());
  rules.ReadRuleValues(text);
  Global.SlopeThreshold1 = rules.SlopeThreshold1;
  Global.SlopeThreshold2 = rules.SlopeThreshold2;
  Global.SlopeLimit = rules.SlopeLimit;
  Global.UnitSpriteList.OpenIndex(new Data::TMemoryStream(UnitSprites()));
  // The global pointer switches only once Global is fully filled, so nothing sees a half-made
  // world.
  Data2::GlobalData = &Global;
}

// Scenario is declared after World and so is destroyed first, while the build's globals are still
// in place; only then are the old ones restored.
TBuildWorld::~TBuildWorld() {
  Data2::GlobalData = Saved;
  RandomMain = SavedRandom;
}

TScenarioMaker::TScenarioMaker(i32 width, i32 height, const std::string& title, const std::string& background, u32 seed)
    : World(seed) {
  // Scenario's own initialiser runs after World's constructor, so the TScenario is built with the
  // build's world already current.
  TScenario& s = *Scenario;
  s.SetSize(width, height);
  s.Title = title;
  s.SpriteFile = ScenarioSpriteFile;
  s.DoodleFile = DoodleFileName;
  s.FaceFile = FaceFileName;
  s.BackgroundFile = background;
  s.Sprites->OpenIndex(new Data::TMemoryStream(ScenarioSprites()));
  Data::TMemoryStream doodles(DoodleFile());
  ReadDoodlePrototypes(doodles, s.DoodlePrototypes);
  // Every field starts as open ground; a generated map may change single costs afterwards.
  std::fill(s.BaseCosts.begin(), s.BaseCosts.end(), OpenGround);
}

void TScenarioMaker::AddPlayers(i32 count) {
  // names holds MaxPlayers entries, so count must not exceed MaxPlayers.
  const char* names[MaxPlayers] = {"Neutral", "Spieler", "Gegner", "Bergvolk", "Seefahrer"};
  for (i32 i = 0; i < count; ++i) {
    auto* p = new TPlayer(Scenario.get());
    p->ID = S().NewID();
    // Index 1 is the only human player; index 0 gets no gold, every other player 300.
    p->Kind = i == 1 ? pkHuman : pkComputer;
    p->Colour = static_cast<u8>(i);
    p->Name = names[i];
    p->Gold = i == 0 ? 0 : 300;
    p->PortraitID = FirstFaceID + static_cast<u32>(i);
    // Only an opponent of the demo's own kind gets its ID range set; any other handler is left as
    // it is.
    if (auto* plan = dynamic_cast<TDemoOpponent*>(p->AIHandler.get())) plan->NextID = FirstOpponentIDOf(i);
    S().Players.Add(p);
  }
  // With count 3, the pairs (0,1), (1,0), (1,2) and (2,1) are hostile, while (0,2) and (2,0) stay
  // neutral.
  for (i32 i = 0; i < count; ++i)
    for (i32 j = 0; j < count; ++j)
      if (i != j) S().Players[i]->Relations[j] = static_cast<i8>(i == 1 || j == 1 ? rHostile : rNeutral);
}

TUnit* TScenarioMaker::NewUnit(u32 prototype, u8 owner) {
  auto* unit = new TUnit;
  unit->SetPrototype(FindUnitPrototype(prototype));
  unit->OwnerIndex = owner;
  return unit;
}

TGroup* TScenarioMaker::AddGroup(u8 owner, i32 fx, i32 fy, std::initializer_list<u32> prototypes) {
  auto* group = new TGroup(Scenario.get());
  // Centre puts the group in the middle of its field: field 3 gives 3 * FieldSize + FieldSize / 2.
  group->X = Centre(fx);
  group->Y = Centre(fy);
  group->OwnerIndex = owner;
  // Turned three-quarters toward the other side, as each figure reads
  // best: the player's from the west, the others from the east.
  group->Direction = owner == 1 ? dSouthEast : dSouthWest;
  group->CurrentField = Field(fx, fy);
  S().AddMapObject(group);
  for (u32 p : prototypes) group->AddUnit(NewUnit(p, owner), true, false, true);
  return group;
}

TDoodle* TScenarioMaker::AddDoodle(u32 prototype, i32 px, i32 py) {
  auto* doodle = new TDoodle(Scenario.get());
  doodle->X = static_cast<i16>(px);
  doodle->Y = static_cast<i16>(py);
  // The whole list is searched, so the last prototype with a matching ID wins; with none, the
  // doodle keeps no prototype.
  for (const TDoodlePrototype& p : S().DoodlePrototypes)
    if (p.ID == prototype) doodle->SetPrototype(&p);
  // The layer comes with the prototype: insert only now.
  doodle->Frame = 0;
  S().AddMapObject(doodle);
  return doodle;
}

TCity* TScenarioMaker::AddCity(const std::string& name, u8 owner, i32 fx, i32 fy, u32 soldier) {
  auto* city = new TCity(Scenario.get());
  city->Name = city->Caption = name;
  // (fx + 1) * FieldSize is the point where the city's four fields meet: the middle of its 2 x 2
  // block.
  city->X = static_cast<i16>((fx + 1) * FieldSize);
  city->Y = static_cast<i16>((fy + 1) * FieldSize);
  for (i32 y = fy; y < fy + 2; ++y)
    for (i32 x = fx; x < fx + 2; ++x) city->OccupiedArea->AddField(x, y);
  city->EntranceArea->AddField(fx, fy + 2);
  city->EntranceArea->AddField(fx + 1, fy + 2);
  // The city watches two fields out from its walls, corners cut, for its
  // owner and whoever has units inside.
  for (i32 y = fy - 2; y < fy + 4; ++y)
    for (i32 x = fx - 2; x < fx + 4; ++x) {
      // The sight square runs from fx - 2 to fx + 3 and fy - 2 to fy + 3, 36 fields; dropping the
      // four corners leaves 32, fewer where the square crosses the map's edge.
      const bool corner = (x == fx - 2 || x == fx + 3) && (y == fy - 2 || y == fy + 3);
      if (!corner && S().IsFieldOnMap(x, y)) city->SightArea->AddField(x, y);
    }
  city->Owner = owner;
  city->PictureID = CityPictureID;
  city->MusicID = 1;
  city->AnchorFieldX = fx;
  city->AnchorFieldY = fy + 1;
  city->SetSlotCount(2);
  city->Flags.Add({0, city->X - 12, city->Y - 24});
  S().AddMapObject(city);
  // The first four merchants are the ones shown, with picture and icon; the remaining ones get
  // only an ID, in order after them.
  for (i32 i = 0; i < 4; ++i) {
    TMerchant& m = *city->Merchants[i];
    m.ID = S().NewID();
    m.Present = 1;
    m.PictureID = BuildingPictureID + static_cast<u32>(i);
    m.IconID = MerchantIconID + static_cast<u32>(i);
  }
  for (i32 i = 4; i < MerchantCount; ++i) city->Merchants[i]->ID = S().NewID();
  city->Innkeeper()->Name = "Wirtshaus";
  city->Innkeeper()->DrinkPrice = 5;
  city->Mage()->Name = "Magier";
  city->Mage()->ManaPrice = 2;
  city->Mage()->SpellPrices[0] = 60;
  city->Mage()->SpellPrices[1] = 90;
  city->Mage()->SpellPrices[2] = 70;
  city->BattleMaster()->Name = "Kampfmeister";
  city->BattleMaster()->SkillPrices[0] = 40;
  city->BattleMaster()->SkillPrices[1] = 75;
  city->Herbalist()->Name = "Heiler";
  city->Herbalist()->HealPrice = 1;
  city->Herbalist()->SkillPrices[44] = 120;
  // Units kept by the city belong to its owner.
  city->AddToSlot(0, NewUnit(soldier, NoOwner), true, false, true);
  city->AddRecruit(NewUnit(soldier, NoOwner), true, false, true);
  return city;
}

TArea* TScenarioMaker::AddArea(std::initializer_list<TField> fields) {
  auto* area = new TArea;
  area->ID = S().NewID();
  for (const TField& f : fields) area->AddField(f.x, f.y);
  S().Areas.AddSorted(area);
  return area;
}

TConversation* TScenarioMaker::AddConversation(const std::string& name, u32 ownerType, u32 ownerID, u16 players,
                               std::initializer_list<const char*> texts) {
  auto* c = new TConversation;
  c->ID = S().NewID();
  c->Name = name;
  c->OwnerType = ownerType;
  c->OwnerID = ownerID;
  c->OwnerName = "Erz\xE4hler";
  c->ActivationRound = 1;
  c->TargetPlayers = players;
  for (const char* t : texts) c->Texts.emplace_back(t);
  c->SetScenario(Scenario.get());
  S().Conversations->AddSorted(c);
  return c;
}

TConversation* TScenarioMaker::AddAreaConversation(const std::string& name, u32 ownerType, u32 areaID, u16 players,
                                   const std::string& text) {
  TConversation* c = AddConversation(name, ownerType, areaID, players, {});
  // The conversation's own ID is known only once it is created, so the text that switches it off
  // is appended afterwards.
  c->Texts.emplace_back(text + "<SETACTIVE(" + std::to_string(c->ID) + ",0)>");
  return c;
}

TQuestObjective* TScenarioMaker::AddObjective(const std::string& name, const std::string& text, i32 player) {
  auto* q = new TQuestObjective;
  q->ID = S().NewID();
  q->Name = name;
  q->Type = qtObjective;
  q->PlayerIndex = player;
  // The diary puts a dash before each goal ("-" and the text): the blank
  // after the dash is the text's own.
  q->Text = " " + text;
  q->SetScenario(Scenario.get());
  S().QuestObjectives->AddSorted(q);
  return q;
}

std::string TScenarioMaker::Bytes(i16 currentPlayer, i16 round) {
  TScenario& s = S();
  // Every player's GLOBAL word is set to 1 before saving: all players start in the game.
  for (i32 i = 0; i < s.PlayerCount(); ++i) s.Globals[i] = 1;
  s.CurrentPlayerIndex = currentPlayer;
  s.Round = round;
  // The order matters: the field maps are rebuilt before units go to the opponents and the fog is
  // updated, so both see the final map.
  s.RebuildFieldMaps();
  GiveUnitsToOpponents();
  // As loading will see it, so the file saves back unchanged.
  s.UpdateFogOf(currentPlayer);
  s.Thumbnail = MapThumbnail(s.Width, s.Height, Ground);
  Data::TMemoryStream out;
  s.Save(out);
  return out.AsString();
}

// Null unit slots and groups without an owning player are skipped.
void TScenarioMaker::GiveUnitsToOpponents() {
  TScenario& s = S();
  for (TMapObject* o : s.MapObjects) {
    if (o->Type == otGroup) {
      auto* g = static_cast<TGroup*>(o);
      for (TUnit* u : g->Units)
        if (u && g->GetOwner()) g->GetOwner()->AIHandler->AddUnit(u);
    } else if (o->Type == otCity) {
      auto* c = static_cast<TCity*>(o);
      auto give = [c](TUnit* u) {
        // The city decides the owner, so a unit kept for no owner goes to the city's owner.
        if (TPlayer* p = u ? c->GetUnitOwner(u) : nullptr) p->AIHandler->AddUnit(u);
      };
      for (i32 i = 0; i < c->DefenderSlots.Count(); ++i) give(c->DefenderSlots[i]);
      for (TUnit* u : c->Units) give(u);
      for (TUnit* u : c->Recruits) give(u);
    }
  }
}

// For player 2 and local 3 this gives "<GETUNITS(2)><IFEQUAL(LOCAL0,0)><SET(LOCAL3,1)><ENDIF>".
std::string NoUnitsLeft(i32 player, i32 local) {
  return "<GETUNITS(" + std::to_string(player) + ")><IFEQUAL(LOCAL0,0)><SET(LOCAL" + std::to_string(local) +
         ",1)><ENDIF>";
}

// Base is changed first, then its derived values, then the effective ones built on them; skipping
// a step leaves stale values.
void Retune(TUnit* u, const std::function<void(TUnitProperties&)>& change) {
  change(u->Base);
  u->Base.Recalc();
  u->RecalcEffective(true);
}

}  // namespace Builder::ScenarioMaking
