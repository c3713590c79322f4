// What the last update step showed the viewing player, which sets the frame
// loop's pace: only what the player can watch takes its time, while walks in
// the fog and records whose effect is not on screen follow one another at
// once. The steps are the same either way; only the waits between them go.
#include <algorithm>

#include "engine/dxapp/dxapp.h"
#include "engine/dxwin/window_system.h"
#include "game/control/game.h"
#include "game/map/map_window.h"
#include "game/talk/talk_dialog.h"
#include "world/map/drawing.h"
#include "world/map/fog.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/scenario/spell_course.h"
#include "world/units/group.h"

namespace Main {

namespace {

using namespace GameData;
using DXApp::TStepPace;

// Idle pictures and looking round come and go by themselves; everything else
// a group does is on its way somewhere.
bool InMotion(const TGroup& g) {
  return (g.PendingAction != gaNone && g.PendingAction != gaLookAround) ||
         (g.AnimationState != asIdle && g.AnimationState != asLookingAround) || g.CampState == csMaking ||
         g.CampState == csBreaking || g.EncounterMode != 0;
}

bool IsWalking(u8 state) {
  return state == asStepping || state == asTurningToWalk || state == asTurningOnWalk;
}

// Where it stands, or on the field a walk takes it to next.
bool SeesGroup(const TPlayer& viewer, const TGroup& g) {
  if (viewer.CanSee(&g)) return true;
  return IsWalking(g.AnimationState) && viewer.IsFieldVisible(g.NextField.x, g.NextField.y);
}

// A picture on the map shows under the fog of explored land.
bool SeesField(const TPlayer& viewer, i32 fx, i32 fy) {
  return !viewer.Fog || viewer.Fog->GetState(fx, fy, fsUnexplored) != fsUnexplored;
}

// Closed, a page is no longer the game's page but still rolls up.
bool IsHiddenPage(const DXWin::TDXWindow* w) {
  const auto* page = dynamic_cast<const TTalkDialog*>(w);
  return page && page->Hidden;
}

bool RecordWaiting(TPlayer& player) {
  player.Lock();
  const bool holds = player.Mailbox.Type() != atNone;
  player.Unlock();
  return holds;
}

}  // namespace

TStepPace TGame::PaceOfStep() const {
  if (!Scenario || !(Active || GoesOnBehindMenu())) return TStepPace::Watched;
  // Behind the menu nothing of the game is shown: what runs there runs
  // unwatched.
  if (!Active) return PaceOfWork(nullptr);
  // A window over the map (the battle screen or its marker, a city, a book)
  // is watched; a conversation page shown to nobody is not, neither while it
  // is read nor while it rolls up once closed.
  if (WindowSystem) {
    const auto mapScreen = MapScreenWindows();
    for (const DXWin::TDXWindow* w : WindowSystem->Windows) {
      if (!w->IsVisible() || IsHiddenPage(w)) continue;
      if (std::find(mapScreen.begin(), mapScreen.end(), w) == mapScreen.end()) return TStepPace::Watched;
    }
  }
  const TScenario& s = *Scenario;
  // The view's scrolling is no reason to wait: the screen glides after it by
  // the clock.
  if (MapWindow && MapWindow->MarkerShown) return TStepPace::Watched;
  return PaceOfWork(s.ViewingPlayer);
}

TStepPace TGame::PaceOfWork(const TPlayer* viewer) const {
  const TScenario& s = *Scenario;
  bool busy = s.WaitingForDeaths != 0;
  if (s.CurrentSpell) {
    if (viewer && viewer->SightOf(*s.CurrentSpell) != ssUnseen) return TStepPace::Watched;
    busy = true;
  }
  // Only the active objects may be in motion: a resting group stands idle.
  for (const TMapObject* o : s.ActiveObjects()) {
    if (o->Type == otGroup) {
      const auto& g = *static_cast<const TGroup*>(o);
      if (!InMotion(g)) continue;
      if (viewer && SeesGroup(*viewer, g)) return TStepPace::Watched;
      busy = true;
    } else if (o->Type == otAnimation && !static_cast<const TAnimation*>(o)->Finished) {
      if (viewer && SeesField(*viewer, o->FieldX(), o->FieldY())) return TStepPace::Watched;
      busy = true;
    }
  }
  TPlayer* current = CurrentPlayer();
  if (!current) return TStepPace::Watched;
  // A page shown to nobody that a computer player reads closes by itself;
  // another machine's reader answers in its own time, and its answer comes
  // as that player's record.
  if (TalkDialog && TalkDialog->Hidden && TalkDialog->AutoDelay >= 0 && current->Kind == pkComputer) busy = true;
  if (busy || RecordWaiting(*current)) return TStepPace::Unwatched;
  // The next record comes from a computer's planning or another machine.
  if (current->ThreadRunning()) return TStepPace::AwaitingWork;
  // A person's turn: nothing to hurry.
  return TStepPace::Watched;
}

bool TGame::WatchesGroup(const TGroup& group) const {
  const TPlayer* viewer = Scenario && Active ? Scenario->ViewingPlayer : nullptr;
  return viewer && InMotion(group) && SeesGroup(*viewer, group);
}

const TSpellCourse* TGame::WatchedSpell() const {
  const TPlayer* viewer = Scenario && Active ? Scenario->ViewingPlayer : nullptr;
  const TSpellCourse* spell = viewer ? Scenario->CurrentSpell : nullptr;
  return spell && viewer->SightOf(*spell) != ssUnseen ? spell : nullptr;
}

}  // namespace Main
