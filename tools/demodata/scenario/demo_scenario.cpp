#include "tools/demodata/scenario/demo_scenario.h"
#include "tools/demodata/screens/demo_battle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "engine/base/base.h"
#include "engine/data/stream.h"
#include "engine/gfx/sprite_list.h"
#include "tools/databuilder/sprite_builder.h"
#include "tools/databuilder/text_builder.h"
#include "tools/demodata/art/demo_fighters.h"
#include "tools/demodata/art/demo_figure_model.h"
#include "tools/demodata/art/demo_paint.h"
#include "tools/demodata/art/demo_sprites.h"
#include "tools/demodata/rules/demo_rules.h"
#include "tools/demodata/scenario/demo_events_properties.h"
#include "tools/demodata/scenario/demo_events_units.h"
#include "tools/demodata/scenario/demo_events_world.h"
#include "tools/demodata/scenario/demo_opponent.h"
#include "tools/demodata/screens/demo_city.h"
#include "tools/demodata/screens/demo_map_screen.h"
#include "world/data2/global_data.h"
#include "world/locations/city.h"
#include "world/map/background.h"
#include "world/map/doodle.h"
#include "world/map/drawing.h"
#include "world/map/fog.h"
#include "world/scenario/conversation.h"
#include "world/scenario/player.h"
#include "world/scenario/quest_objective.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/scenario/scenario_header.h"
#include "world/units/group.h"

namespace Builder {

namespace {

using namespace GameData;

// Unit prototypes of the demo rules: the player's folk, the wolves' folk.
constexpr u32 Knight = KnightKind, Sorceress = SorceressKind, Wolf = WolfKind, Skeleton = SkeletonKind,
              Spearman = SpearmanKind, Witch = WitchKind, WolfWarrior = WolfWarriorKind;

// While a scenario is made, the world sees the demo's own prototypes, unit
// sprites and normal morale (new units start with it: below the rules'
// minimum a defender leaves its city's slot), players get the demo's
// opponent (whatever is connected, so that the files are the same in every
// program), and the game's random stream (new groups draw their camp style
// from it) starts from the seed, so that equal seeds make equal files.
class TBuildWorld {
 public:
  explicit TBuildWorld(u32 seed) : Saved(Data2::GlobalData), SavedRandom(RandomMain) {
    SeedRandom(RandomMain, seed);
    Data::TMemoryStream units(UnitPrototypeFile());
    ReadUnitPrototypes(units, Global.UnitPrototypes, [](u32) { return nullptr; });
    Global.NormalMorale = DemoNormalMorale;
    Global.UnitSpriteList.OpenIndex(new Data::TMemoryStream(UnitSprites()));
    Data2::GlobalData = &Global;
  }
  ~TBuildWorld() {
    Data2::GlobalData = Saved;
    RandomMain = SavedRandom;
  }
  TBuildWorld(const TBuildWorld&) = delete;
  TBuildWorld& operator=(const TBuildWorld&) = delete;

 private:
  Data2::TGlobalData Global{Data2::TGlobalData::TEmpty{}};
  Data2::TGlobalData* Saved;
  TRandomState SavedRandom;
  TDemoOpponentConnection Opponent;
};

TField Field(i32 x, i32 y) { return {static_cast<i16>(x), static_cast<i16>(y)}; }

// What a step onto a field of open ground costs, the ground of every map
// but where a generated one varies it.
constexpr u8 OpenGround = 2;

// The network map among the missions' grounds, and the first fields of its
// two towns, where their pictures stand.
constexpr i32 NetworkMap = 0;
constexpr TField Nordburg{2, 1}, Suedtor{11, 11};
i16 Centre(i32 field) { return static_cast<i16>(field * FieldSize + FieldSize / 2); }

class TScenarioMaker {
 public:
  TScenarioMaker(i32 width, i32 height, const std::string& title, const std::string& background, u32 seed)
      : World(seed) {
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
    std::fill(s.BaseCosts.begin(), s.BaseCosts.end(), OpenGround);
  }

  TScenario& S() { return *Scenario; }

  // Player 0 is neutral, 1 the human, the others computers; 1 and 2 are
  // enemies, the neutral player is hostile to the human only. Each player's
  // opponent takes its IDs from the player's own range.
  void AddPlayers(i32 count) {
    const char* names[MaxPlayers] = {"Neutral", "Spieler", "Gegner", "Bergvolk", "Seefahrer"};
    for (i32 i = 0; i < count; ++i) {
      auto* p = new TPlayer(Scenario.get());
      p->ID = S().NewID();
      p->Kind = i == 1 ? pkHuman : pkComputer;
      p->Colour = static_cast<u8>(i);
      p->Name = names[i];
      p->Gold = i == 0 ? 0 : 300;
      p->PortraitID = FirstFaceID + static_cast<u32>(i);
      if (auto* plan = dynamic_cast<TDemoOpponent*>(p->AIHandler.get())) plan->NextID = FirstOpponentIDOf(i);
      S().Players.Add(p);
    }
    for (i32 i = 0; i < count; ++i)
      for (i32 j = 0; j < count; ++j)
        if (i != j) S().Players[i]->Relations[j] = static_cast<i8>(i == 1 || j == 1 ? rHostile : rNeutral);
  }

  TUnit* NewUnit(u32 prototype, u8 owner) {
    auto* unit = new TUnit;
    unit->SetPrototype(FindUnitPrototype(prototype));
    unit->OwnerIndex = owner;
    return unit;
  }

  TGroup* AddGroup(u8 owner, i32 fx, i32 fy, std::initializer_list<u32> prototypes) {
    auto* group = new TGroup(Scenario.get());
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

  TDoodle* AddDoodle(u32 prototype, i32 px, i32 py) {
    auto* doodle = new TDoodle(Scenario.get());
    doodle->X = static_cast<i16>(px);
    doodle->Y = static_cast<i16>(py);
    for (const TDoodlePrototype& p : S().DoodlePrototypes)
      if (p.ID == prototype) doodle->SetPrototype(&p);
    // The layer comes with the prototype: insert only now.
    doodle->Frame = 0;
    S().AddMapObject(doodle);
    return doodle;
  }

  // A city of 2 x 2 fields from (fx, fy), entered from the two fields below,
  // guarded and recruiting soldiers of that kind.
  TCity* AddCity(const std::string& name, u8 owner, i32 fx, i32 fy, u32 soldier = Spearman) {
    auto* city = new TCity(Scenario.get());
    city->Name = city->Caption = name;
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

  TArea* AddArea(std::initializer_list<TField> fields) {
    auto* area = new TArea;
    area->ID = S().NewID();
    for (const TField& f : fields) area->AddField(f.x, f.y);
    S().Areas.AddSorted(area);
    return area;
  }

  TConversation* AddConversation(const std::string& name, u32 ownerType, u32 ownerID, u16 players,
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

  // An area's conversation that switches itself off after its first showing:
  // the area is sighted again on every fog update and entered again on every
  // crossing.
  TConversation* AddAreaConversation(const std::string& name, u32 ownerType, u32 areaID, u16 players,
                                     const std::string& text) {
    TConversation* c = AddConversation(name, ownerType, areaID, players, {});
    c->Texts.emplace_back(text + "<SETACTIVE(" + std::to_string(c->ID) + ",0)>");
    return c;
  }

  TQuestObjective* AddObjective(const std::string& name, const std::string& text, i32 player) {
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

  // Ready to play: every player of GLOBAL0.. still in the game.
  std::string Bytes(i16 currentPlayer, i16 round) {
    TScenario& s = S();
    for (i32 i = 0; i < s.PlayerCount(); ++i) s.Globals[i] = 1;
    s.CurrentPlayerIndex = currentPlayer;
    s.Round = round;
    s.RebuildFieldMaps();
    GiveUnitsToOpponents();
    // As loading will see it, so the file saves back unchanged.
    s.UpdateFogOf(currentPlayer);
    s.Thumbnail = MapThumbnail(s.Width, s.Height, Ground);
    Data::TMemoryStream out;
    s.Save(out);
    return out.AsString();
  }

  // Loading creates no AI units: each unit of a player's groups and cities
  // gets its own here, in map-object order (a city's units kept for no
  // owner belong to the city's owner).
  void GiveUnitsToOpponents() {
    TScenario& s = S();
    for (TMapObject* o : s.MapObjects) {
      if (o->Type == otGroup) {
        auto* g = static_cast<TGroup*>(o);
        for (TUnit* u : g->Units)
          if (u && g->GetOwner()) g->GetOwner()->AIHandler->AddUnit(u);
      } else if (o->Type == otCity) {
        auto* c = static_cast<TCity*>(o);
        auto give = [c](TUnit* u) {
          if (TPlayer* p = u ? c->GetUnitOwner(u) : nullptr) p->AIHandler->AddUnit(u);
        };
        for (i32 i = 0; i < c->DefenderSlots.Count(); ++i) give(c->DefenderSlots[i]);
        for (TUnit* u : c->Units) give(u);
        for (TUnit* u : c->Recruits) give(u);
      }
    }
  }

  TDemoOpponent& Opponent(i32 player) { return static_cast<TDemoOpponent&>(*S().Players[player]->AIHandler); }

  // The ground the thumbnail shows, as the scenario's ground picture does.
  TGroundFunction Ground;

 private:
  // Made first, gone last.
  TBuildWorld World;
  std::unique_ptr<TScenario> Scenario = std::make_unique<TScenario>();
};

// A check line that sets the local variable when the player has no unit
// left, in groups and cities.
std::string NoUnitsLeft(i32 player, i32 local) {
  return "<GETUNITS(" + std::to_string(player) + ")><IFEQUAL(LOCAL0,0)><SET(LOCAL" + std::to_string(local) +
         ",1)><ENDIF>";
}

// The mission's goal: the named objective, given to player 1 from the start.
// Its check sets LOCAL1 when the mission is won (the lines given) and LOCAL3
// when it is lost: player 1 has no unit left, or the lines given say so. A
// loss weighs more when both come at once. Its final conversation tells the
// player which, and ends the mission: player 1's word in GLOBAL1 for a
// victory, the computer player's in GLOBAL2 for a defeat.
void GiveMissionGoal(TScenarioMaker& m, const std::string& name, const std::vector<std::string>& won,
                     const std::vector<std::string>& lost, const std::string& wonText, const std::string& lostText) {
  TScenario& s = m.S();
  std::vector<std::string> lines{"<SET(LOCAL1,0)><SET(LOCAL3,0)>"};
  lines.insert(lines.end(), won.begin(), won.end());
  lines.push_back(NoUnitsLeft(1, 3));
  lines.insert(lines.end(), lost.begin(), lost.end());
  lines.push_back("<IFTRUE(LOCAL1)><SETRESULT(1)><ENDIF>");
  lines.push_back("<IFTRUE(LOCAL3)><SETRESULT(-1)><ENDIF>");
  for (TQuestObjective* q : s.QuestObjectives->Items) {
    if (q->Name != name) continue;
    const std::string text = "<GETOBJECTIVESTATE(" + std::to_string(q->ID) + ")><IFEQUAL(LOCAL0,2)><TEXT><0>" +
                             wonText + "<ENDTEXT><SET(GLOBAL1,0)><ELSE><TEXT><0>" + lostText +
                             "<ENDTEXT><SET(GLOBAL2,0)><ENDIF>";
    // Queued by the quest pass alone: no round is -1.
    TConversation* final = m.AddConversation(name, coRound, 0, 1 << 1, {text.c_str()});
    final->ActivationRound = -1;
    q->Check.SetLines(lines);
    q->FinalConversationID = final->ID;
    q->GiveToPlayer(1);
  }
}

// Where mission 1's pack lies, as its texts say: in the east, behind the
// wood.
constexpr i32 PackCampX = 12, PackCampY = 8, PackCampRadius = 2;
// Where the knight starts, the sorceress one field behind him (a group
// holds one hero at most): a track leads east from there through the wood.
constexpr i32 HeroesX = 4, HeroesY = 6;

// Player 2's pack stays by its camp and falls on whoever comes within
// reach of it (a guard looks one and a half times its radius out), so that
// the player who goes east as told finds it there. The guard outweighs the
// attack tasks the computer makes for the player's units, and holds all
// three wolves, so that none of them sets off alone.
void Demo1Plan(TScenarioMaker& m, TOpponent* opponent, const TGroup* pack) {
  auto* plan = dynamic_cast<TDemoOpponent*>(opponent);
  if (!plan) return;
  m.GiveUnitsToOpponents();
  std::vector<u32> units;
  for (const TUnit* u : pack->Units)
    if (u) units.push_back(u->ID);
  plan->AddTask(4, TDemoOpponent::TTarget{0, 3, PackCampX, PackCampY, PackCampRadius}, 80, units);
}

// The wood between the fortress's land and the pack's camp: two columns of
// trees across the map's middle, the first at the edge of what the heroes
// see at the start, with a track through it on their row. The lone tree
// that stood there before stays one.
void Demo1Wood(TScenarioMaker& m) {
  std::mt19937 rng(1);
  for (i32 fy = 2; fy < 13; ++fy)
    for (i32 fx = 7; fx < 9; ++fx) {
      if (fy == HeroesY || (fx == 7 && fy == 4)) continue;
      m.AddDoodle(TreeDoodle, fx * FieldSize + 10 + static_cast<i32>(rng() % 20),
                  fy * FieldSize + 12 + static_cast<i32>(rng() % 16));
    }
}

void Demo1(TScenarioMaker& m) {
  TScenario& s = m.S();
  // The introduction's mark-up: fonts and a colour.
  s.IntroText =
      "Die <B>W\xF6lfe <N>kommen aus den Bergen. Seit dem ersten Frost heulen sie n\xE4her an den H\xF6" "fen, "
      "und die Hirten wagen sich nicht mehr auf die Weiden. <I>Halte die Grenzmark! <N>Das Rudel lagert "
      "<RGB(160,32,32)>im Osten hinter dem Wald<RGB(0,0,0)>, die Stadt liegt im Westen.";
  s.AddAlias("NEUTRAL", 0);
  s.AddAlias("SPIELER", 1);
  s.AddAlias("GEGNER", 2);
  m.AddPlayers(3);
  const TCity* fortress = m.AddCity("Grenzfeste", 1, 2, 2);
  m.AddGroup(1, HeroesX, HeroesY, {Knight});
  m.AddGroup(1, HeroesX - 1, HeroesY, {Sorceress});
  const TGroup* pack = m.AddGroup(2, PackCampX, PackCampY, {Wolf, Wolf, Skeleton});
  m.AddGroup(0, 13, 3, {Skeleton});
  m.AddDoodle(TreeDoodle, Centre(7), Centre(4));
  m.AddDoodle(RockDoodle, Centre(9), Centre(9));
  m.AddDoodle(SpringDoodle, Centre(5), Centre(12));
  s.Players[1]->StartArea->AddField(HeroesX - 1, HeroesY);
  s.Players[1]->StartArea->AddField(HeroesX, HeroesY);
  s.Players[2]->StartArea->AddField(PackCampX, PackCampY);
  TArea* pass = m.AddArea({Field(10, 7), Field(10, 8), Field(11, 7), Field(11, 8)});
  m.AddConversation("Willkommen", coRound, 0, 1 << 1, {"<TEXT><0>Willkommen!<ENDTEXT>"});
  m.AddAreaConversation("Der Pass", coArea, pass->ID, 1 << 1, "<TEXT><0>Hier beginnt der Pass.<ENDTEXT>");
  // The diary shows the fortress's part of the text in the colour of LOCAL2:
  // held by the player or lost.
  m.AddObjective("Die Grenzmark",
                 "Vertreibe die W\xF6lfe aus der Grenzmark. <2>Die Grenzfeste bleibt in deiner Hand.<2> "
                 "Das Rudel lagert im Osten hinter dem Wald.",
                 1);
  const std::string fortressID = std::to_string(fortress->ID);
  GiveMissionGoal(m, "Die Grenzmark", {NoUnitsLeft(2, 1)},
                  {"<GETCONTROLLER(" + fortressID + ")><IFEQUAL(LOCAL0,1)><SET(LOCAL2,1)><ELSE>"
                   "<SET(LOCAL2,-1)><SET(LOCAL3,1)><ENDIF>"},
                  "Die W\xF6lfe sind vertrieben. Die Grenzmark ist sicher.",
                  "Die Grenzmark ist verloren. Die W\xF6lfe ziehen durch das Land.");
  s.MaxLevel = 10;
  s.MusicTracks[0] = s.MusicTracks[2] = s.MusicTracks[3] = 1;
  s.TransferLimit = 3;
  // The scout's welcome: two answers; the first pays the troops and notes
  // the order in the diary. Made last, so that the IDs of everything before
  // it stay as they were.
  TConversation* scout = m.AddConversation(
      "Der Sp\xE4her", coRound, 0, 1 << 1,
      {"<TEXT><1>Hauptmann, die W\xF6lfe kommen aus den Bergen.<CRLF>Was sollen wir tun?<CRLF><ENDTEXT>"
       "<CHOICE>Die Grenzmark halten<ENDCHOICE><CHOICE>Abwarten<ENDCHOICE>",
       "<GETCHOSEN><IFEQUAL(LOCAL0,2)><TEXT><0>Wie du willst. Aber die W\xF6lfe warten nicht.<ENDTEXT>"
       "<ELSE><TEXT><0>Nimm diese 100 Goldst\xFC" "cke f\xFC" "r die Truppe.<ENDTEXT><GIVEMONEY(100,1)>"
       "<NOTE(1)> Die Grenzmark halten.<ENDNOTE><ENDIF>"});
  scout->OwnerName = "Sp\xE4her";
  scout->OwnerFaceID = FirstFaceID;
  // Planted last too: the objects made before keep their IDs.
  Demo1Wood(m);
  Demo1Plan(m, s.Players[2]->AIHandler.get(), pack);
  SetBattleBackgrounds(s);
}

// The valley of mission 2: a hill north of the ford and a ridge in the south
// east, by fractional field coordinates.
double Demo2Height(double fx, double fy) {
  const double hill = 120 - 12 * std::abs(fx - 15) - 8 * std::abs(fy - 4);
  const double ridge = 90 - 6 * std::abs(fx - 31) - 9 * std::abs(fy - 22);
  return std::max({0.0, hill, ridge});
}
constexpr i32 RiverColumn = 9, FordRow = 13;

// Player 1 sees around its groups and its city, knows a wider belt and the
// land up to the hill's east side, and nothing of the far east.
i32 Demo2Nearness(i32 x, i32 y) {
  const TField eyes[] = {Field(5, 14), Field(7, 21), Field(20, 12), Field(3, 3), Field(4, 4)};
  i32 near = 1000;
  for (const TField& e : eyes) near = std::min(near, std::max(std::abs(x - e.x), std::abs(y - e.y)));
  return near;
}
bool Demo2Known(i32 x, i32 y) { return Demo2Nearness(x, y) <= 9 || x < 24; }

void Demo2Fog(TScenario& s) {
  TFog& fog = *s.Players[1]->Fog;
  for (i32 y = 0; y < s.Height; ++y)
    for (i32 x = 0; x < s.Width; ++x)
      fog.SetState(x, y, Demo2Nearness(x, y) <= 4 ? fsVisible : Demo2Known(x, y) ? fsExplored : fsUnexplored);
}

// A mission starts on a fog that nobody has explored, whatever its file
// holds: the player's first turn explores the known land, without a page.
void Demo2KnownLand(TScenarioMaker& m) {
  TScenario& s = m.S();
  TArea* known = m.AddArea({});
  for (i32 y = 0; y < s.Height; ++y)
    for (i32 x = 0; x < s.Width; ++x)
      if (Demo2Known(x, y)) known->AddField(x, y);
  TConversation* c = m.AddConversation("Das Tal", coTurnStart, 0, 1 << 1, {});
  c->Texts.push_back("<SETFOGAREA(" + std::to_string(known->ID) + ",1,1)><SETACTIVE(" + std::to_string(c->ID) + ",0)>");
}

// Player 2's authored plan: tasks of the types only files hold and an army
// of the two creatures by the ford.
void Demo2Plan(TScenarioMaker& m, TOpponent* opponent) {
  auto* plan = dynamic_cast<TDemoOpponent*>(opponent);
  if (!plan) return;
  m.GiveUnitsToOpponents();
  TScenario& s = m.S();
  auto groupAt = [&s](i32 fx, i32 fy) -> TGroup* {
    for (TMapObject* o : s.MapObjects)
      if (o->Type == otGroup && o->FieldX() == fx && o->FieldY() == fy) return static_cast<TGroup*>(o);
    throw std::logic_error("no group on the field");
  };
  TGroup* ford = groupAt(15, 12);
  TGroup* lone = groupAt(16, 16);
  TGroup* camp = groupAt(24, 9);
  TGroup* knight = groupAt(20, 12);
  TCity* den = nullptr;
  for (TMapObject* o : s.MapObjects)
    if (o->Type == otCity && static_cast<TCity*>(o)->Owner == 2) den = static_cast<TCity*>(o);
  using TTarget = TDemoOpponent::TTarget;
  plan->AddTask(4, TTarget{0, 3, 16, 16, 3}, 60, {lone->Units[0]->ID});
  plan->AddTask(5, TTarget{camp->Units[0]->ID, 1, 24, 9}, 55, {camp->Units[1]->ID});
  plan->AddTask(8, TTarget{knight->Units[0]->ID, 1, 20, 12}, 50, {});
  // Every defender holds the city task, or the planner sends it off with another.
  std::vector<u32> garrison;
  for (const TUnit* u : den->DefenderSlots)
    if (u) garrison.push_back(u->ID);
  plan->AddTask(6, TTarget{den->ID, 4, den->AnchorFieldX, den->AnchorFieldY}, 40, garrison);
  plan->AddArmy("Rudel", {ford->Units[0]->ID, ford->Units[1]->ID});
}

// Two witches join the computer's wolves and its camp, knowing a spell of
// each family its casting rules use: healing, defence and shield, points,
// morale, sight, summoning, scouting, attacks on a group and on a cluster,
// the spells it weighs by trying them, and 36.
void GiveComputerCasters(TScenarioMaker& m, u8 owner, std::initializer_list<TGroup*> groups) {
  u64 spells = 0;
  for (i32 n : {1, 12, 54, 44, 11, 26, 58, 2, 4, 3, 13, 23, 33, 17, 24, 57, 29, 19, 18, 10, 40, 5, 48, 31, 36})
    spells |= MaskBit(n);
  for (TGroup* g : groups) {
    TUnit* u = m.NewUnit(Witch, owner);
    u->Base.KnownSpells = u->Base.AllowedSpells = spells;
    u->Base.Level = 5;
    u->Base.Recalc();
    u->RecalcEffective(true);
    g->AddUnit(u, true, false, true);
  }
}

void Demo2(TScenarioMaker& m) {
  TScenario& s = m.S();
  s.IntroText = "Der Fluss teilt das Tal. Nur eine Furt f\xFChrt hin\xFC" "ber, und jenseits, im Osten, halten die "
                "W\xF6lfe die Stadt Wolfsbau. <I>Nimm sie ein!<N>";
  for (i32 y = 0; y < s.Height; ++y)
    for (i32 x = 0; x < s.Width; ++x) {
      i32 i = s.FieldIndex(x, y);
      s.BaseHeights[i] = static_cast<u16>(Demo2Height(x, y));
      s.BaseCosts[i] = static_cast<u8>(s.BaseHeights[i] > 40 ? 4 : 2);
      if (x == RiverColumn) s.BaseCosts[i] = y == FordRow ? 6 : 255;  // the river and its ford
    }
  s.Weather = wsRain;
  m.AddPlayers(3);
  TCity* furtheim = m.AddCity("Furtheim", 1, 3, 3);
  TCity* den = m.AddCity("Wolfsbau", 2, 30, 5, WolfWarrior);
  // Its walls are held: a skeleton stands beside the wolf warrior.
  den->AddToSlot(0, m.NewUnit(Skeleton, NoOwner), true, false, true);
  m.AddGroup(1, 5, 14, {Knight, Spearman});
  TGroup* wolves = m.AddGroup(2, 15, 12, {Wolf, Skeleton});
  m.AddGroup(2, 16, 16, {Wolf});
  m.AddGroup(1, 7, 21, {Sorceress});
  m.AddGroup(1, 20, 12, {Knight});
  m.AddGroup(0, 33, 25, {Skeleton, Skeleton});
  // A camp of the wolves' master east of the hill.
  TGroup* camp = m.AddGroup(2, 24, 9, {Skeleton, WolfWarrior});
  camp->CampState = csCamped;
  auto* tower = new TBuilding(&s);
  tower->Name = tower->Caption = "Wachturm";
  tower->X = Centre(14);
  tower->Y = Centre(5);
  tower->OccupiedArea->AddField(14, 5);
  tower->EntranceArea->AddField(14, 6);
  s.AddMapObject(tower);
  for (i32 i = 0; i < 6; ++i) m.AddDoodle(i % 2 ? TreeDoodle : FlowersDoodle, Centre(2 + 3 * i), Centre(18));
  // A wood on the ridge, rocks and a spring by the river.
  std::mt19937 rng(2);
  for (i32 i = 0; i < 40; ++i) {
    const i32 fx = 26 + static_cast<i32>(rng() % 12), fy = 17 + static_cast<i32>(rng() % 11);
    if (fx == 33 && fy == 25) continue;
    m.AddDoodle(TreeDoodle, fx * FieldSize + 8 + static_cast<i32>(rng() % 24), fy * FieldSize + 10 + static_cast<i32>(rng() % 20));
  }
  for (i32 i = 0; i < 6; ++i) m.AddDoodle(RockDoodle, Centre(20 + 2 * i), Centre(2 + i % 3));
  m.AddDoodle(SpringDoodle, Centre(11), Centre(15));
  m.AddDoodle(SpringDoodle, Centre(12), Centre(24));
  for (i32 i = 0; i < 5; ++i) m.AddDoodle(FlowersDoodle, Centre(14 + 2 * i), Centre(27));
  auto* corpse = new TNaturalCorpse(&s);
  corpse->Init(MapFigureSpriteID(Wolf, MapDie, 1), 3, Centre(11), Centre(9), 9, 3);
  s.AddMapObject(corpse);
  // A hero who waits off the map for the next mission.
  TUnit* waiting = m.NewUnit(Knight, 1);
  s.AddUnit(waiting, true);
  s.OffMapUnits.Add(waiting);
  s.WaitingUnitIDs.Add(waiting->ID);
  TArea* ford = m.AddArea({Field(RiverColumn, FordRow)});
  m.AddConversation("Willkommen", coRound, 0, 1 << 1, {"<TEXT><0>Willkommen!<ENDTEXT>"});
  m.AddAreaConversation("Die Furt", coAreaEntered, ford->ID, 1 << 1, "<TEXT><0>Das Wasser ist kalt.<ENDTEXT>");
  m.AddObjective("Die Furt",
                 "Nimm Wolfsbau ein, die Stadt der W\xF6lfe im Osten, oder schlage ihr ganzes Heer. Furtheim muss "
                 "in deiner Hand bleiben.",
                 1);
  GiveMissionGoal(m, "Die Furt",
                  {"<GETCONTROLLER(" + std::to_string(den->ID) + ")><IFEQUAL(LOCAL0,1)><SET(LOCAL1,1)><ENDIF>",
                   NoUnitsLeft(2, 1)},
                  {"<GETCONTROLLER(" + std::to_string(furtheim->ID) + ")><IFUNEQUAL(LOCAL0,1)><SET(LOCAL3,1)><ENDIF>"},
                  "Die Macht der W\xF6lfe im Tal ist gebrochen. Die Furt ist frei.",
                  "Furtheim ist verloren, und mit ihm das Tal.");
  s.MaxLevel = 12;
  s.DefeatVideo = 1;
  s.MusicTracks[0] = s.MusicTracks[2] = 1;
  s.BattleBackgrounds.Add(CityPictureID);
  SetCityBattleBackgrounds(s);
  s.TransferLimit = 2;
  GiveComputerCasters(m, 2, {wolves, camp});
  Demo2Fog(s);
  Demo2Plan(m, s.Players[2]->AIHandler.get());
  // Scripted events, made last so that the IDs before them stay.
  AddTowerBookEvent(s, *tower);
  AddUnitEvents(s);
  // Made last, so that the IDs of everything before it stay as they were.
  if (auto* computer = dynamic_cast<TDemoOpponent*>(s.Players[2]->AIHandler.get()))
    AddBridgeEvent(s, *furtheim, *computer, *camp->Units[0]);
  Demo2KnownLand(m);
}

// The short way home: the survivors of the ford, a spearman who must come
// along and a sorceress who may, against the last of the pack by a tower.
void Demo3(TScenarioMaker& m) {
  TScenario& s = m.S();
  // Heroes keep their IDs from mission to mission: this mission's own IDs
  // start far above those of the missions before it.
  s.NextID = 30000;
  s.IntroText = "Die letzten W\xF6lfe fliehen zum alten Turm. Jage sie, bevor sie sich sammeln.";
  s.AddAlias("NEUTRAL", 0);
  s.AddAlias("SPIELER", 1);
  s.AddAlias("GEGNER", 2);
  m.AddPlayers(3);
  m.AddGroup(2, 12, 4, {Wolf, Skeleton});
  m.AddDoodle(TreeDoodle, Centre(8), Centre(9));
  m.AddDoodle(RockDoodle, Centre(6), Centre(5));
  m.AddDoodle(FlowersDoodle, Centre(4), Centre(10));
  for (const TField& f : {Field(3, 12), Field(4, 12), Field(3, 13), Field(4, 13)})
    s.Players[1]->StartArea->AddField(f.x, f.y);
  s.Players[2]->StartArea->AddField(12, 4);
  // They wait off the map for the transfer; the spearman is required.
  for (u32 prototype : {Spearman, Sorceress}) {
    TUnit* waiting = m.NewUnit(prototype, 1);
    s.AddUnit(waiting, true);
    s.OffMapUnits.Add(waiting);
    s.WaitingUnitIDs.Add(waiting->ID);
    if (prototype == Spearman) s.RequiredUnitIDs.Add(waiting->ID);
  }
  m.AddConversation("Willkommen", coRound, 0, 1 << 1, {"<TEXT><0>Willkommen!<ENDTEXT>"});
  m.AddObjective("Der Heimweg", "Jage die letzten W\xF6lfe am alten Turm.", 1);
  GiveMissionGoal(m, "Der Heimweg", {NoUnitsLeft(2, 1)}, {}, "Das Rudel ist zerschlagen. Der Weg nach Hause ist frei.",
                  "Niemand aus deiner Schar kehrt heim.");
  s.MaxLevel = 12;
  s.MusicTracks[0] = s.MusicTracks[2] = 1;
  s.TransferLimit = 3;
  SetBattleBackgrounds(s);
}

// A party's caster in a network game, the sorceress of the first party and
// the witch of the second: she casts from the start and can learn the
// mage's spells, which she does not know yet.
TUnit* NetworkCaster(TScenarioMaker& m, u8 party) {
  TUnit* u = m.NewUnit(party == 1 ? Sorceress : Witch, party);
  u->Base.KnownSpells = 0;
  for (i32 n : {40, 17, 4, 11, 44, 33}) u->Base.KnownSpells |= MaskBit(n);
  u->Base.Recalc();
  u->RecalcEffective(true);
  return u;
}

// The campaign's numbers leave a network game without decisions: a town's
// soldier, its defence raised by the town, took no wound from a warrior,
// and its counter-attack could wound none, so that a siege lasted for
// dozens of battles; and with 12 action points a group that walks keeping
// its reserve back for its attack, as the computer does near a foe or a
// town, took a step a turn or none. In a network game every unit walks
// further by that reserve less one step over open ground, so that keeping
// the reserve back it walks one step less than it would without keeping
// any (a town's soldiers too: they set out once their party's army has
// fallen); the warriors who are no heroes strike 4 harder, and each town's
// soldiers, its defender and its recruit, stand with a defence of 10 and
// strike back twice as hard: every battle at a town wounds on both sides,
// and a siege is decided in a few.
void Retune(TUnit* u, const std::function<void(TUnitProperties&)>& change) {
  change(u->Base);
  u->Base.Recalc();
  u->RecalcEffective(true);
}

constexpr i16 FurtherWalk = ComputerPointReserve - OpenGround, HarderStrike = 4, TownSoldierDefence = 10;

void RetuneNetworkUnits(TCity* const towns[3], TGroup* const warriors[3], TGroup* const casters[3]) {
  for (i32 party : {1, 2}) {
    for (TGroup* g : {warriors[party], casters[party]})
      for (TUnit* u : g->Units)
        if (u) Retune(u, [u](TUnitProperties& p) {
            p.ActionPoints.Base = static_cast<i16>(p.ActionPoints.Base + FurtherWalk);
            if (!u->Hero) p.Attack.Base = static_cast<i16>(p.Attack.Base + HarderStrike);
          });
    const auto soldier = [](TUnitProperties& p) {
      p.ActionPoints.Base = static_cast<i16>(p.ActionPoints.Base + FurtherWalk);
      p.CounterAttack.Base = static_cast<i16>(2 * p.CounterAttack.Base);
      p.Defence.Base = TownSoldierDefence;
    };
    for (TUnit* u : towns[party]->DefenderSlots)
      if (u) Retune(u, soldier);
    for (TUnit* u : towns[party]->Recruits)
      if (u) Retune(u, soldier);
  }
}

// Each party's goal in a network game: it has won once the other party has
// no unit left, in groups or in its town (its defenders, the units it keeps
// and those on its tavern's hire list), and lost once it has none itself.
// Each party reads its outcome in its own turn, since a page shows only on
// the machine whose turn it is; whoever reads second ends the game with the
// winner's word, so that every machine ends it with the same winner, and
// each player has been told.
void GiveNetworkGoals(TScenarioMaker& m) {
  TScenario& s = m.S();
  // The hex escape must end before the "d".
  const char* const suedbund = "S\xFC" "dbund";
  const char* names[3] = {"", "Nordwacht", suedbund};
  const char* foes[3] = {"", suedbund, "Nordwacht"};
  u32 goals[3] = {};
  for (i32 party : {1, 2}) {
    goals[party] = m.AddObjective("Das Grenzland",
                                  std::string("Besiege ") + foes[party] + ": nimm seine Stadt ein und schlage "
                                      "sein Heer. Wer keine Einheit mehr hat, weder im Feld noch in seiner Stadt noch "
                                      "im Wirtshaus seiner Stadt zum Anheuern, hat das Grenzland verloren.",
                                  party)
                       ->ID;
  }
  for (i32 party : {1, 2}) {
    const i32 foe = 3 - party;
    const std::string won = std::string(foes[party]) + " hat keine Einheit mehr. Das Grenzland geh\xF6rt " + names[party] + "!";
    const std::string lost = std::string(names[party]) + " hat keine Einheit mehr. " + foes[party] + " hat das Grenzland erobert.";
    const std::string waits = std::string(" Das Spiel endet, sobald ") + foes[party] + " am Zug ist.";
    // LOCAL1: the foe's goal is still open.
    const std::string text =
        "<GETOBJECTIVESTATE(" + std::to_string(goals[foe]) + ")><SET(LOCAL1,0)><IFEQUAL(LOCAL0,1)><SET(LOCAL1,1)><ENDIF>"
        "<GETOBJECTIVESTATE(" + std::to_string(goals[party]) + ")><IFEQUAL(LOCAL0,2)>"
        "<IFTRUE(LOCAL1)><TEXT><0>" + won + waits + "<ENDTEXT><ELSE><TEXT><0>" + won + "<ENDTEXT><SET(GLOBAL" +
        std::to_string(party) + ",0)><ENDIF>"
        "<ELSE>"
        "<IFTRUE(LOCAL1)><TEXT><0>" + lost + waits + "<ENDTEXT><ELSE><TEXT><0>" + lost + "<ENDTEXT><SET(GLOBAL" +
        std::to_string(foe) + ",0)><ENDIF>"
        "<ENDIF>";
    TConversation* final = m.AddConversation("Das Grenzland", coRound, 0, static_cast<u16>(1 << party), {text.c_str()});
    // Queued by the quest pass alone: no round is -1.
    final->ActivationRound = -1;
    TQuestObjective* goal = s.QuestObjectives->FindByID(goals[party]);
    goal->Check.SetLines({"<SET(LOCAL1,0)><SET(LOCAL3,0)>", NoUnitsLeft(foe, 1), NoUnitsLeft(party, 3),
                          "<IFTRUE(LOCAL1)><SETRESULT(1)><ENDIF>", "<IFTRUE(LOCAL3)><SETRESULT(-1)><ENDIF>"});
    goal->FinalConversationID = final->ID;
    goal->GiveToPlayer(party);
  }
}

// Each party's plan, for whenever the computer plays it. Its warriors march
// to the gate of the other party's town, fighting what they meet on the
// way, and once there take the town; its caster follows the warriors'
// leader, and its own town's defender stays at home. Without the march a
// computer would never come for a town (it attacks no unit inside one).
// The march is a walk to the gate because a city task walks keeping back
// the computer's reserve for the attack, a few steps a turn; from the gate
// it attacks.
// A march ends when any of its units stands at the gate, so it holds only
// the warriors: the caster, who walks as far and is no match for a town's
// soldier, would end it for them when she got there first. She stands in
// an army of her own, which keeps her out of every march should her leader
// fall. The siege holds whoever took the town (a city task never ends):
// once the town is the party's, the party's next turn puts the siege to
// rest and lets go of its units, the caster among them, which go after the
// other party's units still alive, wherever they stand (a town taken while
// the other party's army lives on ends no game); should the town fall back
// to the other party, the siege takes up again whoever is free. Those hunts
// cannot wait unstaffed for the town: the computer wakes every attack on a
// hostile unit on each pass, so they rank below the siege instead. At the
// start of each of its turns in which the party has no unit in the field,
// its own town's defenders are let go: they go for the other town when
// they can take it, else after the other party's units in the field when
// they can hurt them, else home again; once let go, they leave a town they
// took as the warriors do. Without that a party whose army had fallen would
// keep its last units at home for ever, and the game would never end while
// the other party stayed at home too.
void GiveNetworkPlans(TScenarioMaker& m, TCity* const towns[3], TGroup* const warriors[3], TGroup* const casters[3]) {
  TScenario& s = m.S();
  m.GiveUnitsToOpponents();
  // Where a party's units stand in the field: the whole map.
  TArea* field = m.AddArea({});
  for (i32 y = 0; y < s.Height; ++y)
    for (i32 x = 0; x < s.Width; ++x) field->AddField(x, y);
  const auto ids = [](const std::vector<u32>& list) {
    std::string out;
    for (u32 id : list) out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
  };
  using TTarget = TDemoOpponent::TTarget;
  for (u8 party : {1, 2}) {
    auto* plan = dynamic_cast<TDemoOpponent*>(s.Players[party]->AIHandler.get());
    if (!plan) continue;
    const u8 foeParty = static_cast<u8>(3 - party);
    const TCity* own = towns[party];
    const TCity* foe = towns[foeParty];
    std::vector<u32> army, garrison;
    for (const TUnit* u : warriors[party]->Units)
      if (u) army.push_back(u->ID);
    const TUnit* leader = warriors[party]->Units[0];
    const TUnit* caster = casters[party]->Units[0];
    for (const TUnit* u : own->DefenderSlots)
      if (u) garrison.push_back(u->ID);
    const TField gate = (*foe->EntranceArea)[0];
    plan->AddTask(3, TTarget{0, 3, gate.x, gate.y, 0}, 60, army);
    plan->AddTask(8, TTarget{leader->ID, 1, warriors[party]->FieldX(), warriors[party]->FieldY(), 1}, 55, {caster->ID});
    const u32 casterArmy = plan->AddArmy("", {caster->ID});
    // Staffed once the march has ended, by whoever can attack the town,
    // before any hunt: at 75 or more it gives up no attack.
    const u32 siege = plan->AddTask(6, TTarget{foe->ID, 4, foe->AnchorFieldX, foe->AnchorFieldY}, 110, {});
    // Every defender holds its own town's task, or the attack would take it along.
    plan->AddTask(6, TTarget{own->ID, 4, own->AnchorFieldX, own->AnchorFieldY}, 40, garrison);
    // The hunt for the other party's army takes whoever the march and the
    // town leave free; its tasks keep their priority, 100 or more, and give
    // up no attack.
    for (const TGroup* g : {warriors[foeParty], casters[foeParty]})
      for (const TUnit* u : g->Units)
        if (u) plan->AddTask(1, TTarget{u->ID, 1, g->FieldX(), g->FieldY()}, 100, {});
    // LOCAL1: the siege is at rest; LOCAL2: the defenders have been let go,
    // so the siege may hold them. Units a party no longer has are passed
    // over.
    TConversation* plans = m.AddConversation("Der Feldzug", coTurnStart, 0, static_cast<u16>(1 << party), {""});
    const std::string siegeID = std::to_string(siege);
    plans->Texts[0] =
        "<GETCONTROLLER(" + std::to_string(foe->ID) + ")><IFEQUAL(LOCAL0," + std::to_string(party) + ")>"
        "<IFFALSE(LOCAL1)><DEACTIVATETASK(" + siegeID + ")><UNASSIGNUNITS(" + ids(army) + ")>"
        "<UNASSIGNARMY(" + std::to_string(casterArmy) + ")>"
        "<IFTRUE(LOCAL2)><UNASSIGNUNITS(" + ids(garrison) + ")><ENDIF><SET(LOCAL1,1)><ENDIF>"
        "<ELSE><IFTRUE(LOCAL1)><ACTIVATETASK(" + siegeID + ")><SET(LOCAL1,0)><ENDIF><ENDIF>"
        "<GETUNITSINAREA(" + std::to_string(field->ID) + "," + std::to_string(party) + ")>"
        "<IFEQUAL(LOCAL0,0)><UNASSIGNUNITS(" + ids(garrison) + ")><SET(LOCAL2,1)><ENDIF>";
  }
}

// A walled town seen from above on the 2 x 2 fields from (fx, fy): roofs on
// cobbles, a gate in the south wall. 0 outside it.
u32 Town(i32 fx, i32 fy, i32 px, i32 py) {
  const i32 x = px - fx * FieldSize, y = py - fy * FieldSize, size = 2 * FieldSize;
  if (x < 0 || y < 0 || x >= size || y >= size) return 0;
  const bool gate = y > size - 4 && std::abs(x - size / 2) < 6;
  if ((x < 3 || y < 3 || x >= size - 3 || y >= size - 3) && !gate) return Rgb565(120, 116, 108);
  const i32 hx = (x - 7) % 24, hy = (y - 7) % 24;
  if (x >= 7 && y >= 7 && x < size - 9 && y < size - 9 && hx < 16 && hy < 13)
    return hy == 6 ? Rgb565(110, 40, 30) : Rgb565(hy < 6 ? 176 : 150, 64, 44);
  return (x * 5 + y * 3) % 11 == 0 ? Rgb565(140, 132, 116) : Rgb565(168, 160, 140);
}

// A round stone tower on its field. 0 outside it.
u32 Tower(i32 fx, i32 fy, i32 px, i32 py) {
  const i32 dx = px - fx * FieldSize - FieldSize / 2, dy = py - fy * FieldSize - FieldSize / 2;
  const i32 d2 = dx * dx + dy * dy;
  if (d2 > 15 * 15) return 0;
  return d2 > 12 * 12 ? Rgb565(80, 78, 74) : ((dx + 20) / 5 + (dy + 20) / 4) % 2 ? Rgb565(150, 146, 138)
                                                                                  : Rgb565(132, 128, 120);
}

// Grass, lighter and browner up the hills, darker dots scattered, the towns
// and the towers; in mission 2 the river with its banks and the shallow ford.
// The network map is grass as mission 1's, with its own two towns.
u32 DemoGround(i32 mission, i32 px, i32 py) {
  const double fx = (px + 0.5) / FieldSize - 0.5, fy = (py + 0.5) / FieldSize - 0.5;
  const u32 building = mission == 2            ? Town(3, 3, px, py) | Town(30, 5, px, py) | Tower(14, 5, px, py)
                       : mission == 3          ? Tower(13, 3, px, py)
                       : mission == NetworkMap ? Town(Nordburg.x, Nordburg.y, px, py) | Town(Suedtor.x, Suedtor.y, px, py)
                                               : Town(2, 2, px, py);
  if (building) return building;
  if (mission == 2) {
    const double river = RiverColumn * FieldSize + FieldSize / 2 + 5 * std::sin(py / 70.0);
    const double d = std::abs(px - river);
    const bool ford = py >= FordRow * FieldSize && py < (FordRow + 1) * FieldSize;
    if (d < 16) {
      if (ford) return (px * 7 + py * 3) % 23 == 0 ? Rgb565(150, 150, 140) : Rgb565(96, 150, 176);
      return (py + static_cast<i32>(d)) % 19 == 0 ? Rgb565(90, 140, 200) : Rgb565(44, 92, 160);
    }
    if (d < 20) return Rgb565(172, 152, 104);
  }
  const double h = mission == 2 ? Demo2Height(fx, fy) / 120.0 : 0.15 + 0.1 * std::sin(fx * 0.7) * std::cos(fy * 0.5);
  const u32 speck = static_cast<u32>(px) * 2654435761u ^ static_cast<u32>(py) * 40503u;
  return GrassColour(h, (speck >> 7) % 29 == 0 ? 0.8 : 1.0);
}

// A generated map's ground, field by field from its terrain: grass lighter
// and browner up the hills, the heights blended from field middle to field
// middle; the dearer a field is to cross, the more stones lie on it; blocked
// fields are water behind sandy banks; every city's town on its own fields.
// Runs of equal pixels keep the picture small: the largest map's is 5120
// pixels square.
TGroundFunction GeneratedGround(const TScenario& s) {
  // The first field of the town that covers a field, for every field; -1
  // where none does.
  auto towns = std::make_shared<std::vector<i32>>(s.BaseCosts.size(), -1);
  for (const TMapObject* o : s.MapObjects) {
    if (o->Type != otCity) continue;
    const auto* city = static_cast<const TCity*>(o);
    const i32 fx = city->AnchorFieldX, fy = city->AnchorFieldY - 1;
    for (i32 y = fy; y < fy + 2; ++y)
      for (i32 x = fx; x < fx + 2; ++x)
        if (s.IsFieldOnMap(x, y)) (*towns)[static_cast<std::size_t>(s.FieldIndex(x, y))] = s.FieldIndex(fx, fy);
  }
  return [&s, towns](i32 px, i32 py) -> u32 {
    const i32 fx = px / FieldSize, fy = py / FieldSize;
    if (const i32 town = (*towns)[static_cast<std::size_t>(s.FieldIndex(fx, fy))]; town >= 0)
      return Town(town % s.Width, town / s.Width, px, py);
    const auto blocked = [&s](i32 x, i32 y) { return s.IsFieldOnMap(x, y) && s.BaseCosts[s.FieldIndex(x, y)] == 255; };
    if (blocked(fx, fy)) return (px / 3 * 7 + py / 5 * 3) % 41 == 0 ? Rgb565(90, 140, 200) : Rgb565(44, 92, 160);
    // The distance to the field's edge toward each neighbour.
    const i32 west = px % FieldSize, north = py % FieldSize, east = FieldSize - 1 - west, south = FieldSize - 1 - north;
    constexpr i32 Bank = 5;
    if ((west < Bank && blocked(fx - 1, fy)) || (east < Bank && blocked(fx + 1, fy)) ||
        (north < Bank && blocked(fx, fy - 1)) || (south < Bank && blocked(fx, fy + 1)) ||
        (west < Bank && north < Bank && blocked(fx - 1, fy - 1)) ||
        (east < Bank && north < Bank && blocked(fx + 1, fy - 1)) ||
        (west < Bank && south < Bank && blocked(fx - 1, fy + 1)) ||
        (east < Bank && south < Bank && blocked(fx + 1, fy + 1)))
      return Rgb565(172, 152, 104);
    // The height between the four nearest field middles.
    const double gx = (px + 0.5) / FieldSize - 0.5, gy = (py + 0.5) / FieldSize - 0.5;
    const i32 x0 = static_cast<i32>(std::floor(gx)), y0 = static_cast<i32>(std::floor(gy));
    const double tx = gx - x0, ty = gy - y0;
    const auto height = [&s](i32 x, i32 y) {
      return static_cast<double>(s.BaseHeights[s.FieldIndex(std::clamp(x, 0, s.Width - 1), std::clamp(y, 0, s.Height - 1))]);
    };
    const double h = ((height(x0, y0) * (1 - tx) + height(x0 + 1, y0) * tx) * (1 - ty) +
                      (height(x0, y0 + 1) * (1 - tx) + height(x0 + 1, y0 + 1) * tx) * ty) /
                     320.0;
    const u32 speck = static_cast<u32>(px) * 2654435761u ^ static_cast<u32>(py) * 40503u;
    const bool stony = static_cast<i32>((speck >> 7) % 160) < s.BaseCosts[s.FieldIndex(fx, fy)];
    return GrassColour(std::min(h, 1.0), stony ? 0.8 : 1.0);
  };
}

// The kinds of a generated scenario's groups and cities by their owner's
// folk, so that colours on the map, the panels and the battle screen tell
// the sides apart: the second player is the wolves' folk in red, as in the
// network scenario, everyone else the player's folk in blue.
struct TFolk {
  u32 Leaders[3];
  u32 Followers[2];
  u32 Soldier;
};

const TFolk& FolkOf(u8 owner) {
  static const TFolk players{{Knight, Sorceress, Spearman}, {Spearman, Spearman}, Spearman};
  static const TFolk wolves{{WolfWarrior, Witch, Wolf}, {Wolf, WolfWarrior}, WolfWarrior};
  return owner == 2 ? wolves : players;
}

// Where each player's groups and cities stand on a generated map: with the
// parties apart, in bands across the diagonal from the top left corner
// (the first party's) to the bottom right corner (the last one's), with
// neutral land between any two; otherwise anywhere.
class TPartLand {
 public:
  TPartLand(i32 width, i32 height, i32 parties, bool apart)
      : Width(width), Height(height), Parties(parties), Apart(apart && parties > 1) {}

  // Whether the point at (x / 2, y / 2) fields lies on the owner's land.
  bool Holds(u8 owner, i32 x, i32 y) const {
    if (!Apart) return true;
    // 0 at the top left corner, 1 at the bottom right.
    const double along = (static_cast<double>(x) / (2 * Width) + static_cast<double>(y) / (2 * Height)) / 2;
    const double middle = static_cast<double>(owner - 1) / (Parties - 1);
    return std::abs(along - middle) <= HalfBand();
  }

  // How many draws of a field anywhere make one on the smallest land: the
  // corner triangles hold a share of 2 x HalfBand² of the map.
  i32 TriesPerPlace() const { return Apart ? static_cast<i32>(std::ceil(1 / (2 * HalfBand() * HalfBand()))) : 1; }

 private:
  // Of the diagonal's length: two parties hold 35 % of it each, with 30 %
  // of neutral land between them.
  double HalfBand() const { return 0.35 / (Parties - 1); }

  i32 Width, Height, Parties;
  bool Apart;
};

}  // namespace

std::string DoodleFile() {
  TTextBuilder t;
  t.Comment("doodles: ID, sprite, pause chance, animation, delay, field effect, height, move cost, layer, sound, "
            "volume, name");
  t.Int(5);
  t.Ints({TreeDoodle, TreeSpriteID, 0, 0, 0, 1, 0, 2, 10, 0, 0}).Token("Baum");
  t.Ints({RockDoodle, RockSpriteID, 0, 0, 0, 1, 10, 255, 10, 0, 0}).Token("Felsen");
  t.Ints({SpringDoodle, SpringSpriteID, 4, 2, 12, 0, 0, 0, 8, 0, 60}).Token("Quelle");
  t.Ints({FlowersDoodle, FlowersSpriteID, 0, 0, 0, 2, 0, 1, 5, 0, 0}).Token("Blumenwiese");
  t.Ints({BridgeDoodle, BridgeSpriteID, 0, 0, 0, 1, 0, -251, 4, 0, 0}).Token("Br\xFC" "cke");
  return t.Text();
}

std::string DemoBackground(i32 mission) {
  const i16 w = mission == 2 ? 10 : 4, h = mission == 2 ? 8 : 4;
  return PaintedBackground(w, h, [mission](i32, i32 x, i32 y) { return DemoGround(mission, x, y); });
}

std::string NetworkBackground() {
  return PaintedBackground(4, 4, [](i32, i32 x, i32 y) { return DemoGround(NetworkMap, x, y); });
}

namespace {
// The mission's file; then, for each player, its opponent's stream, and the
// texts of its quests and objectives.
std::string MakeDemo(i32 mission, std::vector<std::string>* opponents, std::vector<std::string>* objectives = nullptr) {
  if (mission < 1 || mission > DemoMissionCount) throw std::invalid_argument("no such demo mission");
  const bool second = mission == 2;
  const char* const titles[DemoMissionCount] = {"Die Grenzmark", "Die Furt", "Der Heimweg"};
  TScenarioMaker m(second ? 40 : 16, second ? 32 : 16, titles[mission - 1], Base::Format("demo%d.bkg", mission),
                   static_cast<u32>(mission));
  if (mission == 1) Demo1(m);
  if (mission == 2) Demo2(m);
  if (mission == 3) Demo3(m);
  m.Ground = [mission](i32 px, i32 py) { return DemoGround(mission, px, py); };
  std::string bytes = second ? m.Bytes(1, 1) : m.Bytes(-1, 0);
  if (opponents)
    for (i32 i = 0; i < m.S().PlayerCount(); ++i) {
      Data::TMemoryStream s;
      m.S().Players[i]->AIHandler->Save(s);
      opponents->push_back(s.AsString());
    }
  if (objectives)
    for (const TQuestObjective* q : m.S().QuestObjectives->Items) objectives->push_back(q->Text);
  return bytes;
}
}  // namespace

std::string DemoScenario(i32 mission) { return MakeDemo(mission, nullptr); }

std::string NetworkScenario() {
  TScenarioMaker m(16, 16, "Grenzland zu zweit", NetworkBackgroundFile, NetworkScenarioID);
  TScenario& s = m.S();
  m.AddPlayers(3);
  s.Players[1]->Name = "Nordwacht";
  s.Players[2]->Name = "S\xFC" "dbund";
  // Both parties fight each other; the neutral player stays out of it.
  for (i32 i = 0; i < 3; ++i)
    for (i32 j = 0; j < 3; ++j)
      if (i != j) s.Players[i]->Relations[j] = static_cast<i8>(i != 0 && j != 0 ? rHostile : rNeutral);
  s.NotCampaign = NetworkScenarioID;
  s.HeaderValue = NetworkScenarioParties;
  // The first party is the player's folk in blue, the second the wolves'
  // folk in red, in the field and in their towns alike.
  TCity* towns[3] = {nullptr, m.AddCity("Nordburg", 1, Nordburg.x, Nordburg.y),
                     m.AddCity("S\xFC" "dtor", 2, Suedtor.x, Suedtor.y, WolfWarrior)};
  TGroup* warriors[3] = {}, *casters[3] = {};
  // Each party's warriors, and beside them its caster in a group of her
  // own: a group holds one hero at most.
  for (u8 party : {1, 2}) {
    const TField front = party == 1 ? Field(4, 5) : Field(11, 9);
    const TField beside = party == 1 ? Field(3, 5) : Field(12, 9);
    warriors[party] = party == 1 ? m.AddGroup(party, front.x, front.y, {Knight, Spearman})
                                 : m.AddGroup(party, front.x, front.y, {WolfWarrior, WolfWarrior, Wolf});
    casters[party] = m.AddGroup(party, beside.x, beside.y, {});
    casters[party]->AddUnit(NetworkCaster(m, party), true, false, true);
    for (const TField& f : {front, beside}) s.Players[party]->StartArea->AddField(f.x, f.y);
  }
  RetuneNetworkUnits(towns, warriors, casters);
  m.AddDoodle(TreeDoodle, Centre(7), Centre(7));
  m.AddDoodle(RockDoodle, Centre(9), Centre(5));
  s.MaxLevel = 10;
  s.MusicTracks[0] = s.MusicTracks[2] = s.MusicTracks[3] = 1;
  SetBattleBackgrounds(s);
  GiveNetworkGoals(m);
  GiveNetworkPlans(m, towns, warriors, casters);
  m.Ground = [](i32 px, i32 py) { return DemoGround(NetworkMap, px, py); };
  return m.Bytes(-1, 0);
}

std::vector<std::string> DemoOpponentStreams() {
  std::vector<std::string> out;
  for (i32 mission = 1; mission <= DemoMissionCount; ++mission) MakeDemo(mission, &out);
  return out;
}

std::vector<std::string> DemoObjectiveTexts() {
  std::vector<std::string> out;
  for (i32 mission = 1; mission <= DemoMissionCount; ++mission) MakeDemo(mission, nullptr, &out);
  return out;
}

// A computer group walking to attack or to a town keeps back its reserve,
// and a step over a generated map's hills costs up to four times one over
// open ground: with only its kind's points a group would never begin such a
// walk. Every group of a generated map, whoever plays it, has the reserve
// on top of its kind's points, and walks as far as its kind beside it.
namespace {
constexpr i16 ReserveWalk = GameData::ComputerPointReserve;
}  // namespace

TGeneratedScenario GenerateScenario(const TScenarioParams& params) {
  TGeneratedScenario out;
  TScenarioCounts& counts = out.Placed;
  // The game refuses other sides, and the owners are dealt out among the
  // players from 1 on.
  if (!IsValidMapSide(params.Width) || !IsValidMapSide(params.Height))
    throw std::invalid_argument(
        Base::Format("a map side is a multiple of 4 from 4 to %d fields, not %d x %d", MaxMapFields, params.Width,
                     params.Height));
  // The neutral player counts: a game loads no scenario with fewer than three.
  if (params.Players < 3 || params.Players > MaxPlayers)
    throw std::invalid_argument(Base::Format("a scenario has 3 to %d players, not %d", MaxPlayers, params.Players));
  if (params.Groups < 0 || params.Doodles < 0 || params.Cities < 0)
    throw std::invalid_argument("the numbers of groups, doodles and cities cannot be negative");
  // The header holds no longer name, and a shortened one would name another file.
  if (params.BackgroundFile.size() > static_cast<std::size_t>(ResourceNameLength))
    throw std::invalid_argument(Base::Format("a ground picture's name has at most %d characters, not \"%s\"",
                                             ResourceNameLength, params.BackgroundFile.c_str()));
  TScenarioMaker m(params.Width, params.Height, params.Title, params.BackgroundFile, params.Seed);
  TScenario& s = m.S();
  std::mt19937 rng(params.Seed);
  auto random = [&rng](i32 n) { return static_cast<i32>(rng() % static_cast<u32>(n)); };
  if (params.VariedTerrain) {
    const double a = random(100) / 16.0, b = random(100) / 16.0;
    for (i32 y = 0; y < s.Height; ++y)
      for (i32 x = 0; x < s.Width; ++x) {
        double h = 150 + 80 * std::sin(x * 0.11 + a) + 60 * std::cos(y * 0.07 + b) + 20 * std::sin((x + y) * 0.3);
        i32 i = s.FieldIndex(x, y);
        s.BaseHeights[i] = static_cast<u16>(std::max(0.0, h));
        s.BaseCosts[i] = h < 45 ? 255 : static_cast<u8>(1 + static_cast<i32>(h) % 8);
      }
  }
  m.AddPlayers(params.Players);
  s.NotCampaign = params.NetworkID;
  s.HeaderValue = params.NetworkID ? static_cast<u32>(params.Players - 1) : 0;
  s.RebuildFieldMaps();

  // Each field takes one city, group or standing doodle.
  std::vector<bool> taken(s.BaseCosts.size(), false);
  auto free = [&](i32 x, i32 y) { return s.IsFieldOnMap(x, y) && !taken[s.FieldIndex(x, y)] && s.Costs[s.FieldIndex(x, y)] < 255; };
  auto take = [&](i32 x, i32 y) { taken[s.FieldIndex(x, y)] = true; };
  const i32 parties = params.Players - 1;
  const auto ownerOf = [parties](i32 n) { return static_cast<u8>(1 + n % parties); };
  const TPartLand land(s.Width, s.Height, parties, params.PartiesApart);
  // Fewer draws land on an owner's own part: as many more tries.
  const i32 perPlace = land.TriesPerPlace();
  for (i32 c = 0, n = 0; c < params.Cities && n < perPlace * 100 * (params.Cities + 1); ++n) {
    i32 x = random(std::max(1, s.Width - 2)), y = random(std::max(1, s.Height - 3));
    const u8 owner = ownerOf(c);
    // The city's middle decides whose land it stands on.
    if (!land.Holds(owner, 2 * x + 2, 2 * y + 3)) continue;
    bool room = true;
    for (i32 dy = 0; dy < 3; ++dy)
      for (i32 dx = 0; dx < 2; ++dx) room = room && free(x + dx, y + dy);
    if (!room) continue;
    for (i32 dy = 0; dy < 3; ++dy)
      for (i32 dx = 0; dx < 2; ++dx) take(x + dx, y + dy);
    m.AddCity("Stadt " + std::to_string(c + 1), owner, x, y, FolkOf(owner).Soldier);
    counts.Cities = ++c;
  }
  const u32 kinds[] = {TreeDoodle, RockDoodle, SpringDoodle, FlowersDoodle};
  for (i32 d = 0, tries = 0; d < params.Doodles && tries < 10 * (params.Doodles + 1); ++tries) {
    i32 x = random(s.Width), y = random(s.Height);
    if (!free(x, y)) continue;
    u32 kind = kinds[random(4)];
    // Rocks block their field: no group may stand there.
    if (kind == RockDoodle) take(x, y);
    m.AddDoodle(kind, x * FieldSize + 5 + random(30), y * FieldSize + 5 + random(30));
    counts.Doodles = ++d;
  }
  s.RebuildFieldMaps();
  for (i32 g = 0, n = 0; g < params.Groups && n < perPlace * 10 * (params.Groups + 1); ++n) {
    i32 x = random(s.Width), y = random(s.Height);
    const u8 owner = ownerOf(g);
    if (!free(x, y) || !land.Holds(owner, 2 * x + 1, 2 * y + 1)) continue;
    take(x, y);
    const TFolk& folk = FolkOf(owner);
    TGroup* group = m.AddGroup(owner, x, y, {folk.Leaders[random(3)]});
    // A group holds one hero at most: no hero stands beside the leader.
    for (i32 extra = random(3); extra > 0; --extra)
      group->AddUnit(m.NewUnit(folk.Followers[random(2)], owner), true, false, true);
    for (TUnit* u : group->Units)
      if (u)
        Retune(u, [](TUnitProperties& unit) {
          unit.ActionPoints.Base = static_cast<i16>(unit.ActionPoints.Base + ReserveWalk);
        });
    counts.Groups = ++g;
  }
  for (i32 p = 1; p < params.Players; ++p) {
    m.AddConversation("Willkommen", coRound, 0, static_cast<u16>(1 << p), {"<TEXT><0>Willkommen!<ENDTEXT>"});
    m.AddObjective("Das weite Land", "Behaupte dich im weiten Land.", p);
  }
  m.AddArea({Field(0, 0), Field(1, 0), Field(0, 1)});
  // Battles are fought on the demo's grounds, as on its missions: the field
  // in the open, the city's paving in a city.
  SetBattleBackgrounds(s);
  // Whose groups get a plan: those the computer plays, and in a network
  // game every party's, whoever takes it.
  const auto planned = [&s, &params](u8 owner) {
    return params.NetworkID ? owner != 0 : s.Players[owner]->Kind == pkComputer;
  };
  if (params.Marches) {
    // Each computer group sets out for the middle of the map.
    m.GiveUnitsToOpponents();
    for (const TMapObject* o : s.MapObjects) {
      if (o->Type != otGroup) continue;
      const auto* g = static_cast<const TGroup*>(o);
      auto* plan = dynamic_cast<TDemoOpponent*>(s.Players[g->OwnerIndex]->AIHandler.get());
      if (!plan || !planned(g->OwnerIndex)) continue;
      std::vector<u32> units;
      for (const TUnit* u : g->Units)
        if (u) units.push_back(u->ID);
      plan->AddTask(3, TDemoOpponent::TTarget{0, 3, s.Width / 2, s.Height / 2, s.Width / 16}, 60, units);
    }
  }
  if (params.Campaigns) {
    m.GiveUnitsToOpponents();
    auto distance = [](const TMapObject* a, const TMapObject* b) {
      return std::max(std::abs(a->FieldX() - b->FieldX()), std::abs(a->FieldY() - b->FieldY()));
    };
    auto nearest = [&](const TGroup* from, auto accept) {
      const TMapObject* best = nullptr;
      for (const TMapObject* o : s.MapObjects)
        if (accept(o) && (!best || distance(from, o) < distance(from, best))) best = o;
      return best;
    };
    i32 turn = 0;
    for (const TMapObject* o : s.MapObjects) {
      if (o->Type != otGroup) continue;
      const auto* g = static_cast<const TGroup*>(o);
      auto* plan = dynamic_cast<TDemoOpponent*>(s.Players[g->OwnerIndex]->AIHandler.get());
      if (!plan || !planned(g->OwnerIndex)) continue;
      std::vector<u32> units;
      for (const TUnit* u : g->Units)
        if (u) units.push_back(u->ID);
      const TMapObject* prey = nullptr;
      const TMapObject* city = nullptr;
      switch (turn++ % 3) {
        case 0:
          prey = nearest(g, [&s, g](const TMapObject* x) {
            return x->Type == otGroup &&
                   s.Players[g->OwnerIndex]->Relations[static_cast<const TGroup*>(x)->OwnerIndex] == rHostile;
          });
          break;
        case 1: city = nearest(g, [](const TMapObject* x) { return x->Type == otCity; }); break;
        default: break;
      }
      if (prey) {
        const TUnit* u = static_cast<const TGroup*>(prey)->Units[0];
        plan->AddTask(1, TDemoOpponent::TTarget{u->ID, 1, prey->FieldX(), prey->FieldY()}, 70, units);
      } else if (city) {
        const auto* c = static_cast<const TCity*>(city);
        plan->AddTask(6, TDemoOpponent::TTarget{c->ID, 4, c->AnchorFieldX, c->AnchorFieldY}, 65, units);
      } else {
        plan->AddTask(3, TDemoOpponent::TTarget{0, 3, s.Width / 2, s.Height / 2, s.Width / 16}, 60, units);
      }
    }
  }
  m.Ground = GeneratedGround(s);
  out.Bytes = m.Bytes(-1, 0);
  out.GroundFile = params.BackgroundFile;
  if (!out.GroundFile.empty()) {
    const auto tiles = [](i32 fields) {
      return static_cast<i16>((fields * FieldSize + BackgroundTileSize - 1) / BackgroundTileSize);
    };
    out.Ground = PaintedBackground(tiles(s.Width), tiles(s.Height), [&](i32, i32 x, i32 y) { return m.Ground(x, y); });
  }
  return out;
}

}  // namespace Builder
