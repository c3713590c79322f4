#include "tools/demodata/scenario/party_plans.h"

#include <algorithm>

namespace Builder::ScenarioMaking {

std::string IDList(const std::vector<u32>& ids) {
  std::string out;
  for (u32 id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
  return out;
}

TArea* AddWholeMapArea(TScenarioMaker& m) {
  TArea* field = m.AddArea({});
  for (i32 y = 0; y < m.S().Height; ++y)
    for (i32 x = 0; x < m.S().Width; ++x) field->AddField(x, y);
  return field;
}

namespace {

// The turn-start lines that let the garrison go (its units leave the tasks
// that hold them) whenever the party has no unit in the field, and note in
// LOCAL2 that they have been let go.
std::string LetTheGarrisonGo(u32 fieldArea, i32 party, const std::vector<u32>& garrison) {
  if (garrison.empty()) return "";
  return "<GETUNITSINAREA(" + std::to_string(fieldArea) + "," + std::to_string(party) + ")>"
         "<IFEQUAL(LOCAL0,0)><UNASSIGNUNITS(" + IDList(garrison) + ")><SET(LOCAL2,1)><ENDIF>";
}

// The turn-start lines that keep the sieges of the towns a foe holds on and
// of those the party holds at rest, and set LOCAL8 when the party holds
// more towns than at its last turn's start (LOCAL4): a town taken. LOCAL3
// and LOCAL5 are theirs.
std::string WatchTheTowns(const TCampaignTurns& c) {
  std::string text = "<SET(LOCAL3,0)>";
  for (const TFoughtTown& town : c.Towns) {
    std::string on, off;
    for (u32 siege : town.Sieges) {
      on += "<ACTIVATETASK(" + std::to_string(siege) + ")>";
      off += "<DEACTIVATETASK(" + std::to_string(siege) + ")>";
    }
    text += "<GETCONTROLLER(" + std::to_string(town.Town->ID) + ")><SET(LOCAL5,0)>";
    for (u8 f : c.Foes) text += "<IFEQUAL(LOCAL0," + std::to_string(f) + ")><SET(LOCAL5,1)><ENDIF>";
    text += "<IFEQUAL(LOCAL0," + std::to_string(c.Party) + ")><SET(LOCAL3,LOCAL3+1)><ENDIF>";
    if (!town.Sieges.empty()) text += "<IFTRUE(LOCAL5)>" + on + "<ELSE>" + off + "<ENDIF>";
  }
  return text + "<SET(LOCAL8,0)><IFGREATER(LOCAL3,LOCAL4)><SET(LOCAL8,1)><ENDIF><SET(LOCAL4,LOCAL3)>";
}

// The turn-start lines by which a town taken (LOCAL8) lets the party's
// units go. LOCAL6 counts the foes' units in the field, or is 0 once the
// hold has run out; LOCAL7 the party's turns the hold has left.
std::string LetTheArmyGo(const TCampaignTurns& c) {
  std::string text = "<SET(LOCAL6,0)>";
  for (u8 f : c.Foes)
    text += "<GETUNITSINAREA(" + std::to_string(c.FieldArea) + "," + std::to_string(f) + ")><SET(LOCAL6,LOCAL6+LOCAL0)>";
  if (c.HoldTurns > 0)
    text += "<IFTRUE(LOCAL8)><SET(LOCAL7," + std::to_string(c.HoldTurns) + ")><ENDIF>"
            "<IFFALSE(LOCAL7)><SET(LOCAL6,0)><ELSE><SET(LOCAL7,LOCAL7-1)><ENDIF>";
  // A unit's position is -1 and its town's ID in a town; a unit that has
  // fallen has none.
  for (u32 id : c.Army) {
    const std::string unit = std::to_string(id), letGo = "<UNASSIGNUNITS(" + unit + ")>";
    text += "<LIVESUNIT(" + unit + ")><IFTRUE(LOCAL0)><GETUNITPOSITION(" + unit + ")><IFEQUAL(LOCAL0+1,0)>"
            "<IFFALSE(LOCAL6)>" + letGo + "<ENDIF><ELSE><IFTRUE(LOCAL8)>" + letGo + "<ENDIF><ENDIF><ENDIF>";
  }
  text += "<IFTRUE(LOCAL8)>";
  for (u32 id : c.Armies) text += "<UNASSIGNARMY(" + std::to_string(id) + ")>";
  if (!c.Garrison.empty()) text += "<IFTRUE(LOCAL2)><UNASSIGNUNITS(" + IDList(c.Garrison) + ")><ENDIF>";
  return text + "<ENDIF>" + LetTheGarrisonGo(c.FieldArea, c.Party, c.Garrison);
}

// The turn-start lines by which the party sees the whole map for the turn
// once it has taken a town (LOCAL8, kept in LOCAL9): its hunts then follow
// the foes' units to where they stand.
std::string SeeAllOnceTaken(const TCampaignTurns& c) {
  if (!c.SeesAllOnceTaken) return "";
  return "<IFTRUE(LOCAL8)><SET(LOCAL9,1)><ENDIF><IFTRUE(LOCAL9)><SETFOGAREA(" + std::to_string(c.FieldArea) + ",2," +
         std::to_string(c.Party) + ")><ENDIF>";
}

}  // namespace

void GiveCampaignTurns(TScenarioMaker& m, const TCampaignTurns& c) {
  TConversation* turns = m.AddConversation("Der Feldzug", coTurnStart, 0, static_cast<u16>(1 << c.Party), {""});
  turns->Texts[0] = WatchTheTowns(c) + LetTheArmyGo(c) + SeeAllOnceTaken(c);
  turns->Locals[4] = static_cast<i32>(
      std::count_if(c.Towns.begin(), c.Towns.end(), [&c](const TFoughtTown& t) { return t.Town->Owner == c.Party; }));
}

void GivePartyGoals(TScenarioMaker& m, const std::string& name, const TPartyGoal (&goals)[3]) {
  TScenario& s = m.S();
  u32 ids[3] = {};
  for (i32 party : {1, 2}) ids[party] = m.AddObjective(name, goals[party].Text, party)->ID;
  for (i32 party : {1, 2}) {
    const i32 foe = 3 - party;
    const TPartyGoal& g = goals[party];
    // LOCAL1: the foe's goal is still open.
    const std::string text =
        "<GETOBJECTIVESTATE(" + std::to_string(ids[foe]) + ")><SET(LOCAL1,0)><IFEQUAL(LOCAL0,1)><SET(LOCAL1,1)><ENDIF>"
        "<GETOBJECTIVESTATE(" + std::to_string(ids[party]) + ")><IFEQUAL(LOCAL0,2)>"
        "<IFTRUE(LOCAL1)>" + g.Won(true) + "<ELSE>" + g.Won(false) + "<ENDIF>"
        "<ELSE>"
        "<IFTRUE(LOCAL1)>" + g.Lost(true) + "<ELSE>" + g.Lost(false) + "<ENDIF>"
        "<ENDIF>";
    TConversation* final = m.AddConversation(name, coRound, 0, static_cast<u16>(1 << party), {text.c_str()});
    // Queued by the quest pass alone: no round is -1.
    final->ActivationRound = -1;
    std::vector<std::string> lines{"<SET(LOCAL1,0)><SET(LOCAL3,0)>", NoUnitsLeft(foe, 1), NoUnitsLeft(party, 3)};
    lines.insert(lines.end(), g.CheckLines.begin(), g.CheckLines.end());
    lines.push_back("<IFTRUE(LOCAL1)><SETRESULT(1)><ENDIF>");
    lines.push_back("<IFTRUE(LOCAL3)><SETRESULT(-1)><ENDIF>");
    TQuestObjective* goal = s.QuestObjectives->FindByID(ids[party]);
    goal->Check.SetLines(lines);
    goal->FinalConversationID = final->ID;
    goal->GiveToPlayer(party);
  }
}

namespace {

// Path costs at the computer's limit are no way.
constexpr i32 NoWay = ComputerPathCostLimit;

// The cheapest way from where the scenario's cost map was filled to each
// target's fields (NoWay when none).
std::vector<i32> WaysTo(const TScenario& s, const std::vector<std::vector<TField>>& targets) {
  std::vector<i32> out;
  for (const std::vector<TField>& fields : targets) {
    i32 best = NoWay;
    for (const TField& f : fields) best = std::min(best, s.GetCost(f.x, f.y));
    out.push_back(best);
  }
  return out;
}

// The index of the cheapest way, or -1 when none leads anywhere.
i32 Cheapest(const std::vector<i32>& ways) {
  i32 best = -1;
  for (std::size_t i = 0; i < ways.size(); ++i)
    if (ways[i] < NoWay && (best < 0 || ways[i] < ways[static_cast<std::size_t>(best)])) best = static_cast<i32>(i);
  return best;
}

}  // namespace

void GiveConquestPlans(TScenarioMaker& m, const std::function<bool(u8 owner)>& planned) {
  TScenario& s = m.S();
  m.GiveUnitsToOpponents();
  std::vector<TGroup*> groups;
  std::vector<TCity*> towns;
  for (TMapObject* o : s.MapObjects) {
    if (o->Type == otGroup) groups.push_back(static_cast<TGroup*>(o));
    if (o->Type == otCity) towns.push_back(static_cast<TCity*>(o));
  }
  const TArea* field = AddWholeMapArea(m);
  using TTarget = TDemoOpponent::TTarget;
  for (u8 party = 1; party < s.PlayerCount(); ++party) {
    auto* plan = dynamic_cast<TDemoOpponent*>(s.Players[party]->AIHandler.get());
    if (!plan || !planned(party)) continue;
    std::vector<u8> foes;
    for (u8 q = 1; q < s.PlayerCount(); ++q)
      if (q != party && s.Players[party]->Relations[q] == rHostile) foes.push_back(q);
    const auto isFoe = [&foes](u8 owner) { return std::find(foes.begin(), foes.end(), owner) != foes.end(); };
    // The towns fought over and the foes' units in the field, each with
    // the fields it is reached on, and the groups sent at each: a task for
    // each group, so that no group waits for another to set out.
    std::vector<const TCity*> fought;
    std::vector<std::vector<TField>> gates;
    for (const TCity* t : towns)
      if (t->Owner == party || isFoe(t->Owner)) {
        fought.push_back(t);
        std::vector<TField> entrance;
        for (i32 k = 0; k < t->EntranceArea->Count(); ++k) entrance.push_back((*t->EntranceArea)[k]);
        gates.push_back(entrance);
      }
    std::vector<const TUnit*> prey;
    std::vector<std::vector<TField>> preyFields;
    for (const TGroup* g : groups)
      for (const TUnit* u : g->Units)
        if (u && isFoe(g->OwnerIndex)) {
          prey.push_back(u);
          preyFields.push_back({Field(g->FieldX(), g->FieldY())});
        }
    std::vector<std::vector<std::vector<u32>>> besiegers(fought.size());
    std::vector<std::vector<u32>> hunters(prey.size());
    std::vector<u32> fieldUnits;
    // Each group in turn marches on the nearest foe's town it can reach or
    // hunts the nearest foe's unit it can reach that no group hunts yet,
    // else the other.
    i32 turn = 0;
    for (const TGroup* g : groups) {
      if (g->OwnerIndex != party) continue;
      std::vector<u32> units;
      for (const TUnit* u : g->Units)
        if (u) units.push_back(u->ID);
      fieldUnits.insert(fieldUnits.end(), units.begin(), units.end());
      s.ComputeCostMap(g->FieldX(), g->FieldY(), NoWay, g->GetOwner());
      std::vector<i32> toTowns = WaysTo(s, gates), toPrey = WaysTo(s, preyFields);
      for (std::size_t i = 0; i < fought.size(); ++i)
        if (!isFoe(fought[i]->Owner)) toTowns[i] = NoWay;
      for (std::size_t i = 0; i < prey.size(); ++i)
        if (!hunters[i].empty()) toPrey[i] = NoWay;
      const i32 town = Cheapest(toTowns), unit = Cheapest(toPrey);
      if (town >= 0 && (turn++ % 2 == 0 || unit < 0))
        besiegers[static_cast<std::size_t>(town)].push_back(units);
      else if (unit >= 0)
        hunters[static_cast<std::size_t>(unit)] = units;
    }
    // Every town has a siege, whoever it holds, for the units set free; a
    // town the party holds rests its sieges until a foe takes it.
    std::vector<std::vector<u32>> sieges(fought.size());
    for (std::size_t i = 0; i < fought.size(); ++i) {
      const TCity* t = fought[i];
      if (besiegers[i].empty()) besiegers[i].emplace_back();
      for (const std::vector<u32>& units : besiegers[i])
        sieges[i].push_back(plan->AddTask(6, TTarget{t->ID, 4, t->AnchorFieldX, t->AnchorFieldY}, SiegePriority,
                                          units, t->Owner != party));
    }
    for (std::size_t i = 0; i < prey.size(); ++i) {
      const TGroup* g = prey[i]->GetGroup();
      plan->AddTask(1, TTarget{prey[i]->ID, 1, g->FieldX(), g->FieldY()}, HuntPriority, hunters[i]);
    }
    std::vector<u32> garrison;
    for (const TCity* t : fought) {
      if (t->Owner != party) continue;
      std::vector<u32> defenders;
      for (const TUnit* u : t->DefenderSlots)
        if (u) defenders.push_back(u->ID);
      garrison.insert(garrison.end(), defenders.begin(), defenders.end());
      plan->AddTask(6, TTarget{t->ID, 4, t->AnchorFieldX, t->AnchorFieldY}, HomePriority, defenders);
    }
    // The turns' start sees to the sieges and to what a town taken lets
    // go; the goals' quiet rounds end a game in which no foe comes for a
    // town taken, so its takers hold it for as long as foes stand in the
    // field.
    TCampaignTurns turns{party, foes, {}, field->ID, fieldUnits, {}, garrison, 0};
    for (std::size_t i = 0; i < fought.size(); ++i) turns.Towns.push_back({fought[i], sieges[i]});
    GiveCampaignTurns(m, turns);
  }
}

namespace {

// What the goals' checks remember between their runs, shared by both
// parties' so that both come to the same verdict: the units and towns of
// each party when last looked at, the round they last changed in, and the
// verdict once made (1 or 2 the winning party, 3 drawn).
constexpr i32 TrackedGlobals = 16;
std::string Tracked(i32 k) { return "GLOBAL" + std::to_string(TrackedGlobals + k); }
constexpr i32 UnitsOf1 = 0, UnitsOf2 = 1, TownsOf1 = 2, TownsOf2 = 3, LastChange = 4, Verdict = 5, Drawn = 3;

}  // namespace

void GiveConquestGoals(TScenarioMaker& m, i32 quietRounds) {
  TScenario& s = m.S();
  // LOCAL4, LOCAL5: the towns of party 1 and 2; LOCAL6, LOCAL7: their units.
  std::string track = "<SET(LOCAL4,0)><SET(LOCAL5,0)>";
  for (const TMapObject* o : s.MapObjects)
    if (o->Type == otCity)
      track += "<GETCONTROLLER(" + std::to_string(o->ID) + ")><IFEQUAL(LOCAL0,1)><SET(LOCAL4,LOCAL4+1)><ENDIF>"
               "<IFEQUAL(LOCAL0,2)><SET(LOCAL5,LOCAL5+1)><ENDIF>";
  track += "<GETUNITS(1)><SET(LOCAL6,LOCAL0)><GETUNITS(2)><SET(LOCAL7,LOCAL0)><SET(LOCAL8,0)>";
  const std::pair<i32, const char*> watched[] = {{UnitsOf1, "LOCAL6"}, {UnitsOf2, "LOCAL7"}, {TownsOf1, "LOCAL4"}, {TownsOf2, "LOCAL5"}};
  for (const auto& [k, local] : watched) track += "<IFUNEQUAL(" + std::string(local) + "," + Tracked(k) + ")><SET(LOCAL8,1)><ENDIF>";
  track += "<IFTRUE(LOCAL8)><GETTURN><SET(" + Tracked(LastChange) + ",LOCAL0)>";
  for (const auto& [k, local] : watched) track += "<SET(" + Tracked(k) + "," + local + ")>";
  track += "<ENDIF>";
  // A verdict once the quiet rounds have passed: more towns, else more units.
  track += "<IFEQUAL(" + Tracked(Verdict) + ",0)><GETTURN><IFGREATER(LOCAL0," + Tracked(LastChange) + "+" +
           std::to_string(quietRounds - 1) + ")><SET(" + Tracked(Verdict) + "," + std::to_string(Drawn) + ")>"
           "<IFGREATER(LOCAL6,LOCAL7)><SET(" + Tracked(Verdict) + ",1)><ENDIF>"
           "<IFGREATER(LOCAL7,LOCAL6)><SET(" + Tracked(Verdict) + ",2)><ENDIF>"
           "<IFGREATER(LOCAL4,LOCAL5)><SET(" + Tracked(Verdict) + ",1)><ENDIF>"
           "<IFGREATER(LOCAL5,LOCAL4)><SET(" + Tracked(Verdict) + ",2)><ENDIF>"
           "<ENDIF><ENDIF>";
  const std::string n = std::to_string(quietRounds);
  const std::string quiet = n + " Runden lang ist keine Einheit gefallen und keine Stadt erobert worden";
  TPartyGoal goals[3];
  for (i32 party : {1, 2}) {
    const i32 foe = 3 - party;
    const std::string name = s.Players[party]->Name, other = s.Players[foe]->Name;
    const std::string more = " h\xE4lt mehr St\xE4" "dte oder, bei gleich vielen, mehr Einheiten: ";
    const std::string waits = " Das Spiel endet, sobald " + other + " am Zug ist.";
    const auto page = [waits](const std::string& text, bool othersRead) {
      return "<TEXT><0>" + text + (othersRead ? waits : "") + "<ENDTEXT>";
    };
    const std::string verdict = "<IFEQUAL(" + Tracked(Verdict) + ",";
    TPartyGoal& g = goals[party];
    g.Text = "Besiege " + other + ": nimm seine St\xE4" "dte ein und schlage sein Heer. Wer keine Einheit mehr hat, "
             "weder im Feld noch in seinen St\xE4" "dten noch in ihren Wirtsh\xE4usern zum Anheuern, hat verloren. "
             "Ist " + n + " Runden lang keine Einheit gefallen und keine Stadt erobert worden, gewinnt, wer mehr "
             "St\xE4" "dte h\xE4lt, bei gleich vielen, wer mehr Einheiten hat; sonst endet das Spiel unentschieden.";
    g.CheckLines = {track, verdict + std::to_string(party) + ")><SET(LOCAL1,1)><ENDIF>",
                    verdict + std::to_string(foe) + ")><SET(LOCAL3,1)><ENDIF>" + verdict + std::to_string(Drawn) +
                        ")><SET(LOCAL3,1)><ENDIF>"};
    g.Won = [=](bool othersRead) {
      return verdict + "0)>" + page(other + " hat keine Einheit mehr. Das weite Land geh\xF6rt " + name + "!", othersRead) +
             "<ELSE>" + page(quiet + ". " + name + more + "Das weite Land geh\xF6rt " + name + "!", othersRead) +
             "<ENDIF>" + (othersRead ? "" : "<SET(GLOBAL" + std::to_string(party) + ",0)>");
    };
    g.Lost = [=](bool othersRead) {
      return verdict + std::to_string(Drawn) + ")>" +
             page(quiet + ", und beide halten gleich viele St\xE4" "dte und Einheiten: Das Spiel endet unentschieden.",
                  othersRead) +
             (othersRead ? "" : "<SET(GLOBAL0,0)>") + "<ELSE>" + verdict + "0)>" +
             page(name + " hat keine Einheit mehr. " + other + " hat das weite Land erobert.", othersRead) + "<ELSE>" +
             page(quiet + ". " + other + more + other + " hat das weite Land erobert.", othersRead) + "<ENDIF>" +
             (othersRead ? "" : "<SET(GLOBAL" + std::to_string(foe) + ",0)>") + "<ENDIF>";
    };
  }
  GivePartyGoals(m, "Das weite Land", goals);
}

}  // namespace Builder::ScenarioMaking
