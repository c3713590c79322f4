// The pace the game gives the frame loop: what the player watches keeps the
// clock's pace, walks in the fog, records whose effect is not on screen and
// all that runs behind the menu follow one another at once; and the view
// goes only where the player watches.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ai/ai_handler.h"
#include "engine/dxapp/dxapp.h"
#include "engine/dxwin/window_system.h"
#include "engine/platform/system/clock.h"
#include "frontend/front_end.h"
#include "game/battle/fight_dialog.h"
#include "game/map/map_window.h"
#include "game/talk/talk_dialog.h"
#include "tests/game/frame_loop_turn/frame_loop_turn.h"
#include "tests/game/game_fixture.h"
#include "tools/demodata/scenario/generated_scenario_file.h"
#include "world/map/fog.h"
#include "world/scenario/player.h"
#include "world/scenario/random.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace GameTest {
namespace {

using namespace GameData;
using DXApp::TStepPace;

const std::string Name = "pace.scn";

// A small map of the data tool, hosted alone: the human takes the first
// party, the computer the second, whose groups set out on their plans, in
// the human's sight and out of it.
class StepPace : public TGameFixture {
 protected:
  void SetUp() override {
    Builder::TScenarioParams p;
    p.Width = p.Height = 32;
    p.Groups = 16;
    p.Doodles = 40;
    p.Cities = 2;
    p.Seed = 3;
    Builder::WriteGeneratedScenario(Data.Folder().Path(), Name, p);
    TGameFixture::SetUp();
    Start();
  }

  // The scenario from its start, at the human's first turn.
  void Start() {
    LoadingScreen->RunMethod([] { Game->LoadScenario(Name, 1); });
    Main::TGameParams params;
    params.GameType = Main::NetworkPlayer;
    for (i32 i = 0; i < MaxPlayers; ++i) params.Players[i].Kind = i == 1 ? pkHuman : pkComputer;
    Game->StartGame(params);
    Game->Activate();
    Headless->Settle();
  }
};

// Ends the human's turn, then, once the others' have begun, calls
// meanwhile and steps through them until the human's turn comes again;
// false when it does not.
bool PlayOthersTurns(Main::THeadlessGame& headless, const TScenario& s, const std::function<void()>& meanwhile) {
  const i32 human = s.CurrentPlayerIndex;
  TActionRecord end;
  end.Words[0] = atEndTurn;
  Game->CurrentPlayer()->PostAction(true, end);
  headless.Step();
  if (s.CurrentPlayerIndex == human) return false;
  meanwhile();
  for (i32 i = 0; i < Main::THeadlessGame::MaxSettleSteps; ++i) {
    headless.Step();
    if (s.CurrentPlayerIndex == human) return true;
  }
  return false;
}

bool Walking(const TGroup& g) {
  return g.PendingAction == gaWalk || g.AnimationState == asStepping || g.AnimationState == asTurningToWalk ||
         g.AnimationState == asTurningOnWalk;
}

// Puts the human's groups that the computer's first hunts are after each
// beside its hunter, so that the computer's plans meet them at once, while
// the computer's other groups set out far from the human's sight.
void MeetTheFoe(TScenario& s, std::size_t count) {
  const auto& plan = static_cast<const AIHandler::TAIHandler&>(*s.Players[2]->AIHandler);
  std::size_t met = 0;
  for (const AIHandler::TAITask* t : plan.Tasks.Items) {
    if (met == count) break;
    if (t->Header.TaskType != AIHandler::ttAttackUnit || t->Units.Count() == 0) continue;
    const TUnit* target = s.FindUnit(t->Header.Target.ObjectID);
    TGroup* prey = target ? target->GetGroup() : nullptr;
    const TGroup* hunter = t->Units[0]->GetGroup();
    if (!prey || !hunter) continue;
    for (i32 d = 0; d < 8; ++d) {
      const i32 fx = hunter->FieldX() + (d % 3) - 1 + (d >= 4), fy = hunter->FieldY() + d / 3 - 1;
      if (!s.IsFieldOnMap(fx, fy) || !s.IsFieldFree(fx, fy)) continue;
      s.MoveMapObject(s.IndexOfMapObject(prey), fx * 40 + 20, fy * 40 + 20);
      ++met;
      break;
    }
  }
}

// The computer's turns, one step at a time, each step by what the human
// sees of the other party's walks.
TEST_F(StepPace, OnlyWhatThePlayerSeesKeepsThePace) {
  struct TTally {
    i32 Watched = 0, Unwatched = 0, Awaiting = 0;
    void Add(TStepPace pace) {
      (pace == TStepPace::Watched ? Watched : pace == TStepPace::Unwatched ? Unwatched : Awaiting) += 1;
    }
  } seen, unseen, still, battle;
  MeetTheFoe(S(), 2);
  const TPlayer& viewer = Player(1);
  // A battle's steps run inside the step that starts it: the one before
  // the human's orders showed the battle.
  Headless->OnBattle = [&battle](Main::TFightDialog&) { battle.Add(DXApplication->StepPace); };
  TActionRecord end;
  end.Words[0] = atEndTurn;
  for (i32 turn = 0; turn < 2; ++turn) {
    Game->CurrentPlayer()->PostAction(true, end);
    bool left = false;
    for (i32 i = 0; i < Main::THeadlessGame::MaxSettleSteps; ++i) {
      Headless->Step();
      if (S().CurrentPlayerIndex != 1)
        left = true;
      else if (left)
        break;
      bool inSight = false, inFog = false;
      for (const TMapObject* o : S().MapObjects) {
        if (o->Type != otGroup) continue;
        const auto& g = *static_cast<const TGroup*>(o);
        if (g.OwnerIndex == 1 || !Walking(g)) continue;
        (viewer.IsFieldVisible(g.FieldX(), g.FieldY()) ? inSight : inFog) = true;
      }
      (inSight ? seen : inFog ? unseen : still).Add(DXApplication->StepPace);
    }
    ASSERT_TRUE(left);
    Headless->Settle();
  }
  EXPECT_GT(battle.Watched, 0);
  EXPECT_EQ(battle.Unwatched + battle.Awaiting, 0) << "a battle on screen keeps its pace";
  EXPECT_GT(seen.Watched, 0);
  EXPECT_EQ(seen.Unwatched + seen.Awaiting, 0) << "a walk in sight keeps its pace";
  EXPECT_GT(unseen.Unwatched, 0) << "a walk in the fog goes on at once";
  EXPECT_GT(still.Unwatched + still.Awaiting, 0) << "records without a walk go on at once";
}

// The computer's own page opens its first turn, shown to nobody: once
// closed, it rolls up unseen, and the steps meanwhile run at once.
TEST_F(StepPace, APageShownToNobodyHoldsNoStepWhileItRollsUp) {
  const TPlayer& viewer = Player(1);
  i32 rolling = 0, paced = 0;
  OnEachStep([&](bool) {
    if (S().CurrentPlayerIndex == 1) return;
    const auto& windows = WindowSystem->Windows;
    const bool page = std::any_of(windows.begin(), windows.end(), [](const DXWin::TDXWindow* w) {
      const auto* p = dynamic_cast<const Main::TTalkDialog*>(w);
      return p && p->IsVisible() && p->Hidden && p != Game->TalkDialog;
    });
    const auto& objects = S().MapObjects;
    const bool walkInSight = std::any_of(objects.begin(), objects.end(), [&viewer](const TMapObject* o) {
      if (o->Type != otGroup) return false;
      const auto& g = *static_cast<const TGroup*>(o);
      return g.OwnerIndex != 1 && Walking(g) && viewer.IsFieldVisible(g.FieldX(), g.FieldY());
    });
    if (!page || walkInSight) return;
    ++rolling;
    paced += DXApplication->StepPace == TStepPace::Watched ? 1 : 0;
  });
  ASSERT_TRUE(PlayOthersTurns(*Headless, S(), [] {}));
  OnEachStep(nullptr);
  EXPECT_GT(rolling, 0) << "the computer's page did not roll up";
  EXPECT_EQ(paced, 0) << "of " << rolling << " steps while it rolled up";
}

// A walk out of the fog keeps the watched pace from its first step onto a
// field in sight, before the group stands in sight: the computer's player
// watches the human's group step from the one field it does not see.
TEST_F(StepPace, AWalkComingIntoSightKeepsThePaceFromItsFirstStepInSight) {
  TGroup* walker = S().FindGroup(FirstGroupOf(S(), 1));
  ASSERT_NE(walker, nullptr);
  const i32 fx = walker->FieldX(), fy = walker->FieldY();
  i32 tx = -1, ty = -1;
  for (i32 d = 0; d < 8 && tx < 0; ++d) {
    const i32 x = fx + 2 * DirectionStepX[d], y = fy + 2 * DirectionStepY[d];
    if (S().IsFieldOnMap(x, y) && S().IsFieldFree(x, y) && S().IsFieldFree(fx + DirectionStepX[d], fy + DirectionStepY[d]))
      tx = x, ty = y;
  }
  ASSERT_GE(tx, 0) << "no free way from the group";
  TPlayer& viewer = Player(2);
  S().ViewingPlayer = &viewer;
  for (i32 y = 0; y < S().Height; ++y)
    for (i32 x = 0; x < S().Width; ++x) viewer.Fog->SetState(x, y, x == fx && y == fy ? fsExplored : fsVisible);
  Act({atSelect, walker->ID});
  Headless->Settle();
  i32 entering = 0, entered = 0;
  OnEachStep([&](bool paced) {
    const bool walking = walker->AnimationState == asStepping || walker->AnimationState == asTurningToWalk ||
                         walker->AnimationState == asTurningOnWalk;
    if (!walking || S().ScrollSteps > 0 || viewer.CanSee(walker) ||
        !viewer.IsFieldVisible(walker->NextField.x, walker->NextField.y))
      return;
    ++entering;
    entered += paced ? 1 : 0;
  });
  Act({atMove, static_cast<u32>(tx), static_cast<u32>(ty), 0, 0, 0, 0, 1});
  OnEachStep(nullptr);
  EXPECT_NE(walker->FieldX() * 1000 + walker->FieldY(), fx * 1000 + fy) << "the group did not walk";
  EXPECT_GT(entering, 0);
  EXPECT_EQ(entered, entering) << "steps of the walk into sight that ran ahead";
}

// The computer's first turn through the program's frame loop on the
// system's clock, its thread planning beside it as in the program: with the
// pace the game gives each step, and with every step paced, the human
// ending the turn after a short wait. The same records and the same state
// come out, and the paced turn takes far less than its steps at 100 a
// second. The measurements hear every step of the turn and none of the
// wait, and the watched steps' time at the clock's pace fits in the turn's.
TEST_F(StepPace, AComputerTurnInTheFrameLoopRunsAheadAndStaysTheSame) {
  struct TRun {
    std::vector<std::vector<u32>> Records;
    u64 Hash = 0;
    u32 Steps = 0, Heard = 0, Watched = 0;
    double Seconds = 0;
  };
  const auto play = [this](bool paceEveryStep) {
    TRun run;
    Game->OnActionExecuted = [&run](const TActionRecord& r) {
      run.Records.emplace_back(std::begin(r.Words), std::end(r.Words));
    };
    TFrameLoopTurnOptions options;
    options.PaceEveryStep = paceEveryStep;
    options.HumanWaits = std::chrono::milliseconds(100);
    options.OnStepped = [&run](bool paced) {
      ++run.Heard;
      run.Watched += paced ? 1 : 0;
    };
    // Generous: a sanitized build on a busy machine.
    options.Bound = std::chrono::seconds(120);
    const TFrameLoopTurn turn = EndTurnInFrameLoop(*Headless, options);
    run.Seconds = turn.Seconds;
    run.Steps = turn.Steps;
    Game->OnActionExecuted = nullptr;
    EXPECT_TRUE(turn.Ended) << "the computer's turn did not end in time";
    run.Hash = RulesHash(S());
    return run;
  };
  const u64 startHash = RulesHash(S());
  const TRun every = play(true);
  Start();
  ASSERT_EQ(RulesHash(S()), startHash);
  const TRun paced = play(false);
  EXPECT_GT(every.Records.size(), 10u);
  EXPECT_EQ(paced.Records, every.Records);
  EXPECT_EQ(paced.Hash, every.Hash);
  EXPECT_GE(every.Seconds, every.Steps * 0.01 * 0.9) << every.Steps << " steps paced alike";
  EXPECT_LT(paced.Seconds, every.Steps * 0.01 / 3) << paced.Steps << " steps at their pace, " << every.Steps
                                                   << " paced alike in " << every.Seconds << " s";
  for (const TRun* run : {&every, &paced}) {
    EXPECT_EQ(run->Heard, run->Steps);
    EXPECT_LE(run->Watched * 0.01 * 0.9, run->Seconds) << run->Watched << " watched steps";
  }
  EXPECT_GT(paced.Watched, 0u) << "the computer's groups walk in the human's sight";
}

// The menu opened as soon as the human has ended the turn: nothing of the
// game is shown behind it, and no step of the computers' turns waits for
// the clock, while in sight the same turns keep the pace of what the
// player watches.
TEST_F(StepPace, AComputerTurnBehindTheMenuIsNoSlowerThanInSight) {
  struct TRun {
    std::vector<std::vector<u32>> Records;
    u32 Steps = 0, Paced = 0;
  };
  const auto play = [this](bool behindMenu) {
    TRun run;
    Game->Messages.clear();
    Game->OnActionExecuted = [&run](const TActionRecord& r) {
      run.Records.emplace_back(std::begin(r.Words), std::end(r.Words));
    };
    EXPECT_TRUE(PlayOthersTurns(*Headless, S(), [&] {
      // The human sees the whole map: every walk of the others is in sight.
      TFog& fog = *Player(1).Fog;
      for (i32 y = 0; y < S().Height; ++y)
        for (i32 x = 0; x < S().Width; ++x) fog.SetState(x, y, fsVisible);
      if (behindMenu) Game->ReturnToMainMenu(0);
      OnEachStep([&run](bool) {
        if (Game->Scenario->CurrentPlayerIndex == 1) return;
        ++run.Steps;
        run.Paced += DXApplication->StepPace == TStepPace::Watched ? 1 : 0;
      });
    }));
    Game->OnActionExecuted = nullptr;
    OnEachStep(nullptr);
    return run;
  };
  const TRun inSight = play(false);
  Start();
  const TRun behind = play(true);
  EXPECT_GT(inSight.Records.size(), 10u);
  EXPECT_EQ(behind.Records, inSight.Records);
  EXPECT_GT(inSight.Paced, 0u) << "walks in sight";
  EXPECT_EQ(behind.Paced, 0u) << "of " << behind.Steps << " steps, " << inSight.Paced << " of " << inSight.Steps
                              << " paced in sight";
}

// While the computer plays, the view goes only where the player watches a
// group of its at work, and the screen after it never faster than the eye
// follows, but for a cut to a place more than a screen away; at the human's
// next turn the view comes back to the human's group.
TEST_F(StepPace, TheViewGoesOnlyWhereThePlayerWatchesAndAsTheEyeFollows) {
  MeetTheFoe(S(), 2);
  const TGroup* own = Player(1).GetSelectedGroup();
  ASSERT_NE(own, nullptr);
  // Looking at the far corner when the turn ends.
  S().SetViewPosition(own->X < S().Width * FieldSize / 2 ? S().Width * FieldSize : 0,
                      own->Y < S().Height * FieldSize / 2 ? S().Height * FieldSize : 0);
  Game->Messages.clear();
  const Main::TMapWindow& map = *Game->MapWindow;
  auto& clock = dynamic_cast<Plat::TFakeClock&>(Plat::Clock());
  i32 x = S().ViewX, y = S().ViewY, moves = 0, unwatched = 0;
  i32 sx = map.ShownX(), sy = map.ShownY(), fastest = 0;
  const auto watched = [] {
    const TGroup* g = Game->CurrentPlayer()->GetSelectedGroup();
    return (g && Game->WatchesGroup(*g)) || Game->Scenario->ScrollSteps > 0;
  };
  bool before = false;
  OnEachStep([&](bool) {
    // A battle's own steps run inside one of the map's.
    if (DXApplication->ModalDepth == 0) clock.Advance(10);
    const bool now = watched();
    if (S().ViewX != x || S().ViewY != y) {
      ++moves;
      if (!before && !now) ++unwatched;
      x = S().ViewX;
      y = S().ViewY;
    }
    before = now;
    const i32 dx = std::abs(map.ShownX() - sx), dy = std::abs(map.ShownY() - sy);
    if (dx <= S().ViewWidth && dy <= S().ViewHeight) fastest = std::max({fastest, dx, dy});
    sx = map.ShownX();
    sy = map.ShownY();
  });
  ASSERT_TRUE(PlayOthersTurns(*Headless, S(), [] {}));
  Headless->Settle();
  OnEachStep(nullptr);
  EXPECT_GT(moves, 0);
  EXPECT_EQ(unwatched, 0) << "of " << moves << " moves of the view";
  EXPECT_LE(fastest, 6) << "pixels the screen glided in 10 ms";
  const TGroup* back = Player(1).GetSelectedGroup();
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(Game->MapWindow->IsInView(back->X, back->Y)) << "back at the human's group";
}

// Another player's turn begins where the view is: its group that stands in
// the player's sight where the turn begins is nothing to watch.
TEST_F(StepPace, AnotherPlayersTurnBeginsWhereTheViewIs) {
  TMapObject* theirs = Player(2).SelectionAtTurnStart();
  const TGroup* own = Player(1).GetSelectedGroup();
  ASSERT_TRUE(theirs && own);
  ASSERT_EQ(theirs->Type, otGroup);
  // Beside the human's group.
  bool placed = false;
  for (i32 d = 0; d < 8 && !placed; ++d) {
    const i32 fx = own->FieldX() + DirectionStepX[d], fy = own->FieldY() + DirectionStepY[d];
    if (!S().IsFieldOnMap(fx, fy) || !S().IsFieldFree(fx, fy)) continue;
    S().MoveMapObject(S().IndexOfMapObject(theirs), fx * FieldSize + FieldSize / 2, fy * FieldSize + FieldSize / 2);
    placed = true;
  }
  ASSERT_TRUE(placed);
  S().SetViewPosition(own->X < S().Width * FieldSize / 2 ? S().Width * FieldSize : 0,
                      own->Y < S().Height * FieldSize / 2 ? S().Height * FieldSize : 0);
  const std::pair view{S().ViewX, S().ViewY};
  TActionRecord end;
  end.Words[0] = atEndTurn;
  Game->CurrentPlayer()->PostAction(true, end);
  Headless->Step();
  ASSERT_EQ(S().CurrentPlayerIndex, 2);
  ASSERT_EQ(Player(2).GetSelectedGroup(), theirs);
  ASSERT_TRUE(Player(1).CanSee(theirs));
  EXPECT_EQ(S().ScrollSteps, 0);
  EXPECT_EQ(std::pair(S().ViewX, S().ViewY), view);
}

// A turn begins on the group the player selected last, not on its first,
// and the view goes there.
TEST_F(StepPace, ATurnBeginsOnTheGroupSelectedLastAndTheViewGoesThere) {
  const TGroup* first = Player(1).GetSelectedGroup();
  ASSERT_NE(first, nullptr);
  // The player's group farthest from the first.
  TGroup* last = nullptr;
  i32 farthest = 0;
  for (TMapObject* o : S().MapObjects) {
    if (o->Type != otGroup || static_cast<TGroup*>(o)->OwnerIndex != 1) continue;
    const i32 d = std::abs(o->X - first->X) + std::abs(o->Y - first->Y);
    if (d > farthest) farthest = d, last = static_cast<TGroup*>(o);
  }
  ASSERT_NE(last, nullptr);
  Act({atSelect, last->ID});
  ASSERT_EQ(Player(1).GetSelectedGroup(), last);
  S().SetViewPosition(last->X < S().Width * FieldSize / 2 ? S().Width * FieldSize : 0,
                      last->Y < S().Height * FieldSize / 2 ? S().Height * FieldSize : 0);
  ASSERT_FALSE(Game->MapWindow->IsInView(last->X, last->Y));
  ASSERT_TRUE(PlayOthersTurns(*Headless, S(), [] {}));
  Headless->Settle();
  EXPECT_EQ(Player(1).GetSelectedGroup(), last);
  EXPECT_TRUE(Game->MapWindow->IsInView(last->X, last->Y));
}

// The view's scroll back to the human's group, still running when the human
// ends the turn at once, holds no step of the others' turns at the watched
// pace: the screen glides after it by the clock while the steps run ahead.
TEST_F(StepPace, TheViewsScrollHoldsNoStepOfTheOthersTurns) {
  const TGroup* own = Player(1).GetSelectedGroup();
  ASSERT_NE(own, nullptr);
  S().SetViewPosition(own->X < S().Width * FieldSize / 2 ? S().Width * FieldSize : 0,
                      own->Y < S().Height * FieldSize / 2 ? S().Height * FieldSize : 0);
  Game->MapWindow->ScrollBackTo(own->X, own->Y, 40);
  ASSERT_GT(S().ScrollSteps, 0);
  i32 scrolling = 0, held = 0;
  Headless->OnStepped = [&](bool) {
    if (S().CurrentPlayerIndex == 1 || S().ScrollSteps <= 0) return;
    ++scrolling;
    const bool watched = Game->PaceOfStep() == TStepPace::Watched;
    const i32 kept = S().ScrollSteps;
    S().ScrollSteps = 0;
    const bool watchedStill = Game->PaceOfStep() == TStepPace::Watched;
    S().ScrollSteps = kept;
    held += watched && !watchedStill ? 1 : 0;
  };
  ASSERT_TRUE(PlayOthersTurns(*Headless, S(), [] {}));
  Headless->OnStepped = nullptr;
  EXPECT_GT(scrolling, 10);
  EXPECT_EQ(held, 0) << "of " << scrolling << " steps while the view scrolled";
}

// A group of another player's walking in sight is followed as it walks: the
// screen comes to it from afar no faster than its glide by the clock, then
// keeps it in the middle while it walks, and ends on it.
TEST_F(StepPace, TheScreenFollowsAWalkingGroupOfOthersAsItWalks) {
  TGroup* walker = S().FindGroup(FirstGroupOf(S(), 1));
  ASSERT_NE(walker, nullptr);
  TPlayer& viewer = Player(2);
  S().ViewingPlayer = &viewer;
  for (i32 y = 0; y < S().Height; ++y)
    for (i32 x = 0; x < S().Width; ++x) viewer.Fog->SetState(x, y, fsVisible);
  Act({atSelect, walker->ID});
  Headless->Settle();
  i32 tx = -1, ty = -1;
  for (i32 d = 0; d < 8 && tx < 0; ++d) {
    const i32 x = walker->FieldX() + 5 * DirectionStepX[d], y = walker->FieldY() + 5 * DirectionStepY[d];
    const i32 steps = S().IsFieldOnMap(x, y) && S().IsFieldFree(x, y)
                          ? S().FindPath(walker->FieldX(), walker->FieldY(), x, y, walker)
                          : -1;
    if (steps > 0 && S().MoveCosts[static_cast<std::size_t>(S().FieldIndex(x, y))] <= walker->GetMinActionPoints())
      tx = x, ty = y;
  }
  ASSERT_GE(tx, 0) << "no way five fields long within the group's action points";
  Main::TMapWindow& map = *Game->MapWindow;
  const auto middle = [&] {
    i32 x = walker->X - (map.ViewRect.Width() - 145) / 2, y = walker->Y - map.ViewRect.Height() / 2;
    S().ClampView(x, y);
    return std::pair{x, y};
  };
  // Looking 300 pixels beside the group when it sets out.
  const auto [mx, my] = middle();
  S().SetViewPosition(mx >= 300 ? mx - 300 : mx + 300, my);
  map.UpdateMap();
  auto& clock = dynamic_cast<Plat::TFakeClock&>(Plat::Clock());
  i32 x = map.ShownX(), y = map.ShownY(), fastest = 0, steps = 0, caughtUp = -1, behind = 0;
  Headless->OnStepped = [&](bool) {
    clock.Advance(10);
    ++steps;
    fastest = std::max({fastest, std::abs(map.ShownX() - x), std::abs(map.ShownY() - y)});
    x = map.ShownX();
    y = map.ShownY();
    const auto [gx, gy] = middle();
    const i32 off = std::max(std::abs(gx - x), std::abs(gy - y));
    if (caughtUp < 0 && off <= 1) caughtUp = steps;
    if (caughtUp >= 0) behind = std::max(behind, off);
  };
  Act({atMove, static_cast<u32>(tx), static_cast<u32>(ty), 0, 0, 0, 0, 1});
  for (i32 i = 0; i < 100; ++i) Headless->Step();
  Headless->OnStepped = nullptr;
  EXPECT_EQ(walker->FieldX() * 1000 + walker->FieldY(), tx * 1000 + ty) << "the group did not walk there";
  EXPECT_LE(fastest, 6) << "pixels in 10 ms";
  ASSERT_GE(caughtUp, 0) << "the screen never came to the group";
  EXPECT_LT(caughtUp, steps / 2) << "caught up only after " << caughtUp << " of " << steps << " steps";
  EXPECT_LE(behind, 8) << "pixels the walking group drew away once caught up";
  EXPECT_EQ(std::pair(map.ShownX(), map.ShownY()), std::pair(S().ViewX, S().ViewY)) << "the screen ends on the view";
  const auto [ex, ey] = middle();
  EXPECT_LE(std::max(std::abs(ex - S().ViewX), std::abs(ey - S().ViewY)), 8) << "the view ends on the group";
}

// Each machine's screen starts on its own party's group, not on the map's
// corner that it has not explored, also while others take the first turn.
TEST_F(StepPace, TheScreenStartsOnThePlayersOwnGroup) {
  LoadingScreen->RunMethod([] { Game->LoadScenario(Name, 1); });
  Main::TGameParams params;
  params.GameType = Main::NetworkPlayer;
  for (i32 i = 0; i < MaxPlayers; ++i) params.Players[i].Kind = i == 1 ? pkHuman : pkComputer;
  TMapObject* own = Player(1).SelectionAtTurnStart();
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(own->Type, otGroup);
  ASSERT_EQ(static_cast<const TGroup*>(own)->OwnerIndex, 1);
  // The group far from the map's first screen, which the file's view shows.
  ASSERT_EQ(S().ViewX + S().ViewY, 0);
  bool moved = false;
  for (i32 y = S().Height - 2; y > S().Height / 2 && !moved; --y)
    for (i32 x = S().Width - 2; x > S().Width / 2 && !moved; --x)
      if (S().IsFieldFree(x, y)) {
        S().MoveMapObject(S().IndexOfMapObject(own), x * FieldSize + FieldSize / 2, y * FieldSize + FieldSize / 2);
        moved = true;
      }
  ASSERT_TRUE(moved);
  Game->StartGame(params);
  ASSERT_EQ(S().CurrentPlayerIndex, 0) << "another player begins";
  EXPECT_TRUE(Game->MapWindow->IsInView(own->X, own->Y));
  EXPECT_EQ(std::pair(Game->MapWindow->ShownX(), Game->MapWindow->ShownY()), std::pair(S().ViewX, S().ViewY));
}

}  // namespace
}  // namespace GameTest
