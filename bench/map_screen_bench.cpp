// The map screen while the player looks at it: the first turn of demo
// mission 1 with the hero selected and the pointer resting on a field, so
// that the path arrows show. Each iteration is what the program does 100
// times a second there: one update step (the game and the windows), then the
// frame drawn as the render callback draws it (back buffer cleared, every
// window, the ticker) without showing it. Baseline in the same run: a memcpy
// of one 800 x 600 16-bit frame.
#include <benchmark/benchmark.h>

#include "bench/bench_demo_mission.h"
#include "bench/bench_screen.h"
#include "engine/dxapp/dxapp.h"
#include "engine/dxwin/window_system.h"
#include "game/control/game.h"
#include "game/control/shell.h"
#include "game/map/map_window.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"
#include "world/units/group.h"

namespace {

struct TMapScreen {
  Bench::TDemoMission Mission;

  TMapScreen() {
    GameData::TPlayer* player = Game->CurrentPlayer();
    for (GameData::TMapObject* o : Game->Scenario->MapObjects)
      if (o->Type == GameData::otGroup && static_cast<GameData::TGroup*>(o)->GetOwner() == player) {
        GameData::TActionRecord select;
        select.Words[0] = GameData::atSelect;
        select.Words[1] = o->ID;
        Mission.Headless->Act(select);
        break;
      }
  }
};

TMapScreen& Screen() {
  static TMapScreen screen;
  return screen;
}

void BM_MemcpyFrame(benchmark::State& state) { Bench::MemcpyFrame(state); }
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

void BM_MapScreenIdleFrame(benchmark::State& state) {
  Screen();
  Plat::TSurface* back = Bench::Screen().Back;
  // The pointer on a field south-east of the hero, as a person's would be.
  const Plat::HWND saved = DXApplication->hWnd;
  DXApplication->hWnd = Bench::Screen().Window;
  DXApplication->MouseX = 300;
  DXApplication->MouseY = 400;
  WindowSystem->HandleMessage(Plat::WM_MOUSEMOVE, 0, Plat::MakeLParam(300, 400));
  i32 arrows = 0, frames = 0;
  for (auto _ : state) {
    DXApplication->GameTime += 10;
    DXApplication->UpdateCount += 1;
    Main::UpdateFrame();
    D3DFramework->Device3D->BeginScene();
    D3DFramework->ClearBackBuffer();
    WindowSystem->Draw(back);
    Game->DrawMessages();
    D3DFramework->Device3D->EndScene();
    if (Game->MapWindow->PathLength > 0) ++arrows;
    ++frames;
    benchmark::ClobberMemory();
  }
  DXApplication->hWnd = saved;
  if (arrows < frames) state.SkipWithError("the path arrows were not shown in every frame");
}
BENCHMARK(BM_MapScreenIdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
