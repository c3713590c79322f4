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
#include "tools/demodata/scenario/party_plans.h"
#include "tools/demodata/scenario/scenario_maker.h"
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
using namespace ScenarioMaking;

// The network map among the missions' grounds, and the first fields of its
// two towns, where their pictures stand.
constexpr i32 NetworkMap = 0;
constexpr TField Nordburg{2, 1}, Suedtor{11, 11};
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
void GiveNetworkGoals(TScenarioMaker& m) {
  // The hex escape must end before the "d".
  const char* const suedbund = "S\xFC" "dbund";
  const char* names[3] = {"", "Nordwacht", suedbund};
  const char* foes[3] = {"", suedbund, "Nordwacht"};
  TPartyGoal goals[3];
  for (i32 party : {1, 2}) {
    const i32 foe = 3 - party;
    const std::string won = std::string(foes[party]) + " hat keine Einheit mehr. Das Grenzland geh\xF6rt " + names[party] + "!";
    const std::string lost = std::string(names[party]) + " hat keine Einheit mehr. " + foes[party] + " hat das Grenzland erobert.";
    const std::string waits = std::string(" Das Spiel endet, sobald ") + foes[party] + " am Zug ist.";
    TPartyGoal& g = goals[party];
    g.Text = std::string("Besiege ") + foes[party] + ": nimm seine Stadt ein und schlage sein Heer. Wer keine Einheit "
             "mehr hat, weder im Feld noch in seiner Stadt noch im Wirtshaus seiner Stadt zum Anheuern, hat das "
             "Grenzland verloren.";
    const auto page = [waits](const std::string& text, i32 winner) {
      return [text, waits, winner](bool othersRead) {
        return othersRead ? "<TEXT><0>" + text + waits + "<ENDTEXT>"
                          : "<TEXT><0>" + text + "<ENDTEXT><SET(GLOBAL" + std::to_string(winner) + ",0)>";
      };
    };
    g.Won = page(won, party);
    g.Lost = page(lost, foe);
  }
  GivePartyGoals(m, "Das Grenzland", goals);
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
// rest and lets go of its units in the field, the caster among them, which
// go after the other party's units still alive, wherever they stand (a
// town taken while the other party's army lives on ends no game): from its
// first taking on, the party sees the whole map in its turns, or a unit
// that walked out of its sight and stood still would be hunted where it
// was last seen, and the game would never end. Those
// inside the town hold it while the other party has units in the field
// that could take it back, for NetworkHoldTurns of the party's turns at
// most: the game has no other end than a party's last unit fallen, and a
// party whose takers all sat in the town while the other's units stood
// still in the field would wait for ever. Should the town fall back to the
// other party, the siege takes up again whoever is free. Those hunts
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
  const TArea* field = AddWholeMapArea(m);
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
    // before any hunt.
    const u32 siege = plan->AddTask(6, TTarget{foe->ID, 4, foe->AnchorFieldX, foe->AnchorFieldY}, SiegePriority, {});
    // Every defender holds its own town's task, or the attack would take it along.
    plan->AddTask(6, TTarget{own->ID, 4, own->AnchorFieldX, own->AnchorFieldY}, 40, garrison);
    // The hunt for the other party's army takes whoever the march and the
    // town leave free.
    for (const TGroup* g : {warriors[foeParty], casters[foeParty]})
      for (const TUnit* u : g->Units)
        if (u) plan->AddTask(1, TTarget{u->ID, 1, g->FieldX(), g->FieldY()}, HuntPriority, {});
    // Its own town is watched too: one taken back lets the army go as the
    // other's does.
    GiveCampaignTurns(m, {party, {foeParty}, {{foe, {siege}}, {own, {}}}, field->ID, army, {casterArmy}, garrison,
                          NetworkHoldTurns, true});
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

}  // namespace

// A generated map's ground, field by field from its terrain: grass lighter
// and browner up the hills, the heights blended from field middle to field
// middle; the dearer a field is to cross, the more stones lie on it; blocked
// fields are water behind sandy banks; every city's town on its own fields.
// Runs of equal pixels keep the picture small: the largest map's is 5120
// pixels square.
TGroundFunction ScenarioMaking::GeneratedGround(const TScenario& s) {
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

}  // namespace Builder
