/*
 * Drives the panel at the right screen edge that shows the acting group of the player whose turn
 * it is locally, one unit panel per group slot. UpdatePanels runs on every OnUpdate: it picks the
 * group, fills or empties the three slots, slides single panels in from x = Width or back out, and
 * moves the whole window along the slide stored by SlideWindow. State and PanelStates hold the
 * target of the latest slide, not whether it has finished; Sliding says whether the window's own
 * slide is still running. Each portrait and spell button carries its slot in Tag, so a click
 * reaches ToggleMark, which posts a mark action, or OpenSpellBook, which arms a spell on Game.
 */
#include "game/panels/group_panel.h"

#include <cstdlib>

#include "controls/click_sound.h"
#include "game/control/game.h"
#include "game/battle/fight_dialog.h"
#include "game/city/city_window.h"
#include "game/panels/group_panel.h"
#include "game/map/map_window.h"
#include "game/panels/spell_book.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"
#include "world/units/unit.h"

namespace Main {

namespace {

// Length of every slide started in this file, in the units PanelTime counts.
constexpr i32 SlideTime = 100;

// A null scenario yields no player rather than a dereference.
GameData::TPlayer* CurrentOf(const GameData::TScenario* s) { return s ? s->PlayerAt(s->CurrentPlayerIndex) : nullptr; }

template <class T>
void AssignIfChanged(T& field, const T& value) {
  if (field != value) field = value;
}

}  // namespace

TGroupInfoWindow::TGroupInfoWindow(DXWin::TDXWindowSystem* windowSystem) : TOrvWindow(windowSystem, 0, 0) {
  // The window starts just off screen, its left edge at ScreenRight, and is tall enough for three
  // slots: 3 * 104 = 312 pixels.
  SetBounds({ScreenRight, WindowTop, ScreenRight + Width, WindowTop + 3 * SlotPitch});
  OnUpdate = DXWin::TNotifyEvent::Of<&TGroupInfoWindow::UpdateClosure>(this);
  for (i32 i = 0; i < 3; ++i) {
    auto* panel = new TUnitInfoControl(this, this, DXWin::cfVisible | DXWin::cfEnabled, plGroupPanel);
    // x = Width puts the panel just past the window's right edge, the out-of-sight place PlaceOut
    // also uses; slot i sits i * 104 pixels down.
    panel->SetPosition(Width, SlotPitch * i);
    panel->SetDetailWindowPos(20, 20);
    panel->SpellButton->Hint = Game ? Game->Shortcuts[scPanelSpellBook1 + i].FormatHint("Zauberbuch") : "Zauberbuch";
    // The slot index in Tag lets one handler pair serve all three panels.
    panel->PortraitButton->Tag = static_cast<u32>(i);
    panel->SpellButton->Tag = static_cast<u32>(i);
    panel->PortraitButton->OnClick = DXWin::TNotifyEvent::Of<&TGroupInfoWindow::PortraitClicked>(this);
    panel->SpellButton->OnClick = DXWin::TNotifyEvent::Of<&TGroupInfoWindow::SpellClicked>(this);
    Panels[i] = panel;
  }
}

TGroupInfoWindow::~TGroupInfoWindow() = default;

void TGroupInfoWindow::SetScenario(GameData::TScenario* scenario) {
  // Passing the same scenario again returns here, so slides under way are not cut short.
  if (scenario == Scenario) return;
  Scenario = scenario;
  Group = nullptr;
  for (i32 i = 0; i < 3; ++i) {
    Panels[i]->SetUnit(nullptr);
    Panels[i]->Sliding = 0;
    PlaceOut(i);
    PanelStates[i] = psHidden;
  }
  Sliding = 0;
  State = psHidden;
  // A jump rather than a slide, so the window is out of sight at once.
  SetPosition(ScreenRight, Top);
}

void TGroupInfoWindow::SlideWindow(i32 x, i32 y, i32 duration) {
  // When the window already stands at the target, nothing changes and any slide under way keeps
  // running.
  if (x == Left && y == Top) return;
  // UpdatePanels interpolates between this origin and target from the elapsed PanelTime.
  SlideStart = PanelTime();
  SlideFromX = Left;
  SlideFromY = Top;
  SlideToX = x;
  SlideToY = y;
  SlideDuration = duration;
  Sliding = 1;
}

void TGroupInfoWindow::ShowPanel() {
  if (State == psShown) return;
  // Shown means the left edge at 800 - 238 = 562. State flips at once, so a repeat call during the
  // slide does nothing.
  SlideWindow(ScreenRight - Width, Top, SlideTime);
  State = psShown;
}

void TGroupInfoWindow::HidePanel() {
  if (State == psHidden) return;
  SlideWindow(ScreenRight, Top, SlideTime);
  State = psHidden;
}

// Jumps out of sight without a slide.
void TGroupInfoWindow::PlaceOut(i32 slot) { Panels[slot]->SetPosition(Width, SlotPitch * slot); }

void TGroupInfoWindow::SetUpButtons(i32 slot) {
  TUnitInfoControl& panel = *Panels[slot];
  GameData::TPlayer* current = CurrentOf(Scenario);
  // The group must belong to the current player and the viewer must be human; the relation is
  // checked against the current player, not the viewer.
  const bool own = current && Group && current->GetRelationToGroup(Group) == GameData::rSelf &&
                   Scenario->ViewingPlayer && Scenario->ViewingPlayer->Kind == GameData::pkHuman;
  AssignIfChanged(panel.PortraitButton->Hint, std::string(own ? PanelLayout(panel.Layout).PortraitHint : ""));
  if (own && panel.Unit && panel.Unit->HasCastableSpell())
    panel.SpellButton->Show();
  else
    panel.SpellButton->Hide();
}

void TGroupInfoWindow::UpdatePanels() {
  GameData::TPlayer* current = CurrentOf(Scenario);
  GameData::TPlayer* viewer = Scenario ? Scenario->ViewingPlayer : nullptr;
  Group = current && viewer && current == viewer ? viewer->GetActingGroup() : nullptr;
  if (Group) {
    const bool hoverable = Group->GetOwner() == viewer && viewer->Kind == GameData::pkHuman;
    for (i32 i = 0; i < 3; ++i) {
      Panels[i]->Hoverable = hoverable ? 1 : 0;
      // Marks are copied from the group on every update, so a mark change in the group shows on
      // the next step.
      Panels[i]->Marked = Group->SplitMarks[i];
    }
    // While the window is out, it first waits for any hide slide to end. The panels then jump to x
    // = 0, because the whole window slides in with them.
    if (State == psHidden) {
      if (Sliding == 0) {
        for (i32 i = 0; i < 3; ++i) {
          if (GameData::TUnit* unit = Group->Units[i]) {
            Panels[i]->SetUnit(unit);
            SetUpButtons(i);
            Panels[i]->SetPosition(0, SlotPitch * i);
            PanelStates[i] = psShown;
          } else {
            Panels[i]->SetUnit(nullptr);
            PlaceOut(i);
            PanelStates[i] = psHidden;
          }
        }
        ShowPanel();
      }
    } else {
      // While the window is shown, each slot slides on its own: a new unit slides in from x =
      // Width, and a slot whose unit left slides out.
      for (i32 i = 0; i < 3; ++i) {
        TUnitInfoControl& panel = *Panels[i];
        if (GameData::TUnit* unit = Group->Units[i]) {
          panel.SetUnit(unit);
          SetUpButtons(i);
          if (PanelStates[i] == psHidden) {
            panel.SlideTo(0, SlotPitch * i, SlideTime);
            PanelStates[i] = psShown;
          }
        } else if (panel.Unit) {
          panel.SetUnit(nullptr);
          if (PanelStates[i] == psShown) {
            panel.SlideTo(Width, SlotPitch * i, SlideTime);
            PanelStates[i] = psHidden;
          } else {
            PlaceOut(i);
          }
        } else {
          PlaceOut(i);
        }
      }
    }
  } else {
    // While the window is still sliding in, hiding waits for a later update.
    if (Sliding == 0) HidePanel();
    for (i32 i = 0; i < 3; ++i) {
      TUnitInfoControl& panel = *Panels[i];
      panel.SetUnit(nullptr);
      // Only panels within Width of their out position in both axes slide out; the others jump.
      // Example: a panel at (0, 104) in slot 1 differs by 238 and 0, so it slides.
      if (std::abs(panel.Left - Width) <= Width && std::abs(panel.Top - SlotPitch * i) <= Width)
        panel.SlideTo(Width, SlotPitch * i, SlideTime);
      else
        PlaceOut(i);
    }
  }
  // n is one past the highest slot still sliding. The window keeps that height until the slide
  // ends: for a one-unit group with slot 2 sliding out, the height is 3 * 104.
  i32 n = 0;
  for (i32 i = 0; i < 3; ++i)
    if (Panels[i]->Sliding) n = i + 1;
  SetSize(Width, SlotPitch * (Group ? std::max(n, Group->GetUnitCount()) : n));
  if (Sliding == 1) {
    const i32 t = static_cast<i32>(PanelTime() - SlideStart);
    if (t <= SlideDuration && SlideDuration > 0) {
      // Linear motion. Example: from x 800 to 562 over 100, at t = 50 this gives 800 - 238 * 50 /
      // 100 = 681.
      SetPosition(SlideFromX + (SlideToX - SlideFromX) * t / SlideDuration,
                  SlideFromY + (SlideToY - SlideFromY) * t / SlideDuration);
    } else {
      // Elapsed time or a zero duration ends the slide exactly on the target.
      SetPosition(SlideToX, SlideToY);
      Sliding = 0;
    }
  }
  // Both buttons of every panel are disabled while the scenario is busy and enabled again on the
  // first update after.
  const bool busy = Scenario && Scenario->IsBusy();
  for (TUnitInfoControl* panel : Panels)
    for (DXWin::TDXControl* button : {static_cast<DXWin::TDXControl*>(panel->PortraitButton),
                                      static_cast<DXWin::TDXControl*>(panel->SpellButton)}) {
      if (busy)
        button->Disable();
      else
        button->Enable();
    }
}

void TGroupInfoWindow::ToggleMark(i32 slot) {
  if (!Scenario || !Group || slot < 0 || slot > 2) return;
  // No marking while the map window has a departing group.
  if (Game && Game->MapWindow && Game->MapWindow->HasDepartingGroup()) return;
  GameData::TPlayer* owner = Group->GetOwner();
  if (!owner || owner != Scenario->ViewingPlayer || owner->Kind != GameData::pkHuman) return;
  // Word 1 packs the three marks one byte each, with the clicked slot flipped. Example: marks {1,
  // 0, 0} with slot 1 clicked give 1 | 1 << 8 = 0x101.
  GameData::TActionRecord r;
  r.Words[0] = GameData::atMarkUnits;
  for (i32 i = 0; i < 3; ++i) {
    u32 mark = Group->SplitMarks[i];
    if (i == slot) mark = mark == 0 ? 1 : 0;
    r.Words[1] |= (mark & 0xFF) << (8 * i);
  }
  // Marks are not changed locally; they come back through the group's SplitMarks in UpdatePanels.
  owner->PostAction(true, r);
  PlayClickSound();
}

void TGroupInfoWindow::OpenSpellBook(i32 slot) {
  // The slot must hold one of the group's units, and a departing city group cannot open books.
  if (!Group || Group->IsDepartingCityGroup() || slot < 0 || slot >= Group->GetUnitCount()) return;
  GameData::TUnit* unit = Group->Units[slot];
  if (!unit || !unit->HasCastableSpell()) return;
  PlayClickSound();
  if (!Scenario) return;
  // Blocks until the book closes; 0 means no spell was chosen.
  const i32 chosen = ChooseSpell(WindowSystem, unit, SpellUsageMap);
  if (!Game) return;
  Game->ArmedSpell = chosen;
  // Choosing nothing clears the armed spell and resets the caster slot to 0.
  Game->ArmedCaster = chosen != 0 ? slot : 0;
}

}  // namespace Main
