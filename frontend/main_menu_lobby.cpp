// The last multiplayer pages: the scenario a host offers, and the lobby in
// which every machine chooses a party (or watches) and confirms; once every
// player is ready and no party is taken twice, each machine starts the same
// game by itself.
#include "controls/standard_font.h"
#include "controls/text_buttons.h"
#include "engine/base/base.h"
#include "engine/dpframe/dpframe.h"
#include "engine/dxapp/dxapp.h"
#include "engine/gfx/colors.h"
#include "engine/gfx/font.h"
#include "engine/gfx/screen.h"
#include "engine/platform/system/machine_names.h"
#include "frontend/game_link.h"
#include "frontend/loading_screen.h"
#include "frontend/main_menu.h"
#include "frontend/scenario_info.h"
#include "world/scenario/player.h"
#include "world/scenario/scenario.h"

namespace Main {

// Draws a list row's frame from its hot and selected states; each row drawer below calls it after
// its own text, so the frame lies on top.
void DrawRowFrame(Plat::TSurface* surface, const Base::TRect& row, bool hot, bool selected);

// Page 7.

void TMainMenu::ShowScenarioPage() {
  // The list and both buttons start disabled until UpdateScenarioPage enables them. Row 0 is
  // selected even when there are no scenarios, and HostSelectedScenario's range check then turns
  // the confirm away.
  ScenarioListBox->ItemCount = Scenarios.Count();
  ScenarioListBox->TopIndex = 0;
  ScenarioListBox->ItemIndex = 0;
  ScenarioListBox->UpdateLayout();
  ScenarioListBox->Disable();
  PageButtons[mpScenario][pbConfirm]->Disable();
  PageButtons[mpScenario][pbCancel]->Disable();
  EnterPage(mpScenario);
  Groups[mpScenario]->Show();
}

void TMainMenu::UpdateScenarioPage() {
  ScenarioListBox->Enable();
  PageButtons[mpScenario][pbCancel]->Enable();
  // Confirm needs at least one scenario in the list.
  PageButtons[mpScenario][pbConfirm]->SetEnabled(ScenarioListBox->ItemCount > 0);
}

void TMainMenu::HostSelectedScenario() {
  const i32 row = ScenarioListBox->ItemIndex;
  // No transport or no valid row: nothing happens and the page stays.
  if (!DPFramework || row < 0 || row >= Scenarios.Count()) return;
  try {
    // Only the refusal to create a server becomes the host-refused text; every other DirectPlay
    // error passes on unchanged, and no local player is made.
    CreateSession(row);
  } catch (const DPFrame::EDirectPlayError& e) {
    // Another program (often a second copy of this one) serves the port.
    if (e.what() == DPFrame::DPErrorName(Plat::DPERR_CANNOTCREATESERVER)) throw std::runtime_error(HostRefusedText);
    throw;
  }
  // The local player exists only once the session does; it starts on party 0, the spectators, and
  // not ready.
  CreateLocalPlayer();
  EnterLobby();
}

void TMainMenu::CreateSession(int scenario) {
  // Set before hosting so that EnterLobby finds the scenario; it stays set even when HostSession
  // throws.
  SelectedScenario = scenario;
  const TScenarioInfo& info = *Scenarios[scenario];
  // The session is named after this computer and carries the scenario's network identity and party
  // count.
  DPFramework->HostSession(Plat::ComputerName().c_str(), HostedSessionFlags, MaxSessionPlayers, ProgramVersion,
                           info.ScenarioNetworkID, info.Parties, 0);
}

// The local player.

void TMainMenu::CreateLocalPlayer() {
  // A name such as "user (machine)": the login name with the computer name in brackets.
  const std::string name = Base::Format("%s (%s)", Plat::UserName().c_str(), Plat::ComputerName().c_str());
  DPFramework->CreatePlayer(name.c_str(), &LocalPlayerDPID);
  SetLocalPlayerData(0, 0);
}

void TMainMenu::DestroyLocalPlayer() {
  // Zero means no player, so a second call does nothing.
  if (DPFramework && LocalPlayerDPID != 0) DPFramework->DestroyPlayer(LocalPlayerDPID);
  LocalPlayerDPID = 0;
}

void TMainMenu::SetLocalPlayerData(u32 party, u32 ready) {
  // Any nonzero ready becomes 1; for example, ready 5 is stored as 1. Guaranteed delivery is used
  // so that every machine's table sees the change.
  const TLobbyPlayerData data{party, static_cast<u8>(ready != 0)};
  const auto block = data.Write();
  DPFramework->SetPlayerData(LocalPlayerDPID, block.data(), static_cast<u32>(block.size()), Plat::DPSET_GUARANTEED);
}

bool TMainMenu::IsHost() const { return DPFramework && DPFramework->IsHost; }

// Page 6.

void TMainMenu::EnterLobby() {
  // Hidden while loading so that the loading screen is in front; ShowMainPage leaves the page
  // state on the main page.
  Hide();
  ShowMainPage();
  // With no scenario selected the name is empty, and the check below throws into the recovery
  // path.
  const std::string fileName = SelectedScenario >= 0 ? Scenarios[SelectedScenario]->FileName : std::string();
  try {
    auto load = [&fileName] {
      GameLink->LoadScenario(fileName, 1);
      if (GameData::TScenario* s = GameLink->CurrentScenario()) s->ForgetUnlearnedSpells();
    };
    if (!GameLink || fileName.empty()) throw std::runtime_error("No scenario to play.");
    // Without a loading screen the load runs directly on this thread.
    if (LoadingScreen)
      LoadingScreen->RunMethod(load);
    else
      load();
  } catch (...) {
    // Back on the session page with the transport kept, then the failure.
    Show();
    // The player goes before the session closes; the transport stays open so the session page can
    // search again.
    DestroyLocalPlayer();
    DPFramework->CloseSession();
    ShowSessionPage();
    throw;
  }
  Show();
  // The player list is emptied here; ReadPlayerTable at the end enumerates it afresh.
  DPFramework->ClearPlayers();
  // One row more than there are parties: row 0 is the spectators and row n is party n, so 4
  // parties give 5 rows.
  PartyListBox->ItemCount = static_cast<i32>(Scenarios[SelectedScenario]->Parties) + 1;
  PartyListBox->TopIndex = 0;
  PartyListBox->ItemIndex = 0;
  PartyListBox->UpdateLayout();
  PartyListBox->Disable();
  PageButtons[mpLobby][pbConfirm]->Disable();
  PageButtons[mpLobby][pbCancel]->Disable();
  EnterPage(mpLobby);
  Groups[mpLobby]->Show();
  ReadPlayerTable();
}

void TMainMenu::ReadPlayerTable() {
  LobbyTable.Players.clear();
  // A scenario index out of range gives zero parties for reading the blocks.
  const u32 parties = SelectedScenario >= 0 && SelectedScenario < Scenarios.Count() ? Scenarios[SelectedScenario]->Parties : 0;
  if (DPFramework) {
    try {
      DPFramework->EnumPlayers(0);
    } catch (const DPFrame::EDirectPlayError&) {
      // A lost session has no players; its message ends the lobby.
      DPFramework->ClearPlayers();
    }
    for (const DPFrame::TPlayerInfo* p : DPFramework->Players) {
      // Players beyond MaxSessionPlayers are left out of the table.
      if (LobbyTable.Players.size() >= MaxSessionPlayers) break;
      std::vector<u8> block;
      try {
        DPFramework->GetPlayerData(p->ID, block, 0);
      } catch (const DPFrame::EDirectPlayError&) {
        // Gone since the list was taken: it counts as watching, not ready.
        block.clear();
      }
      LobbyTable.Players.push_back({p->ID, p->Name.ShortName, TLobbyPlayerData::Read(block, parties)});
    }
  }
  // Cached for PollLobbyMessages' loop and for UpdateLobby's start check.
  LobbyAllReady = LobbyTable.AllReady();
  LobbyConflict = LobbyTable.HasPartyConflict();
}

bool TMainMenu::PollLobbyMessages() {
  // Drains the queue until it is empty (false) or until a table re-read makes everyone ready
  // without conflict, which also returns false so that UpdateLobby starts the game.
  while (!(LobbyAllReady && !LobbyConflict)) {
    Plat::DPID from = 0;
    std::vector<u8> message;
    // False once no message is waiting.
    if (!DPFramework->Receive(&from, LocalPlayerDPID, Plat::DPRECEIVE_TOPLAYER, message)) return false;
    // A game message: the game is already under way elsewhere.
    if (from != Plat::DPID_SYSMSG) return true;
    if (message.size() < 4) continue;
    // The first four bytes are read as a little-endian system message code; shorter messages were
    // skipped above.
    const u32 code = static_cast<u32>(message[0]) | static_cast<u32>(message[1]) << 8 |
                     static_cast<u32>(message[2]) << 16 | static_cast<u32>(message[3]) << 24;
    switch (code) {
      case Plat::DPSYS_SETPLAYERORGROUPDATA:
      // A player who came or went changes the table as well: a party of one
      // who left must not hold up or start the game.
      case Plat::DPSYS_CREATEPLAYERORGROUP:
      case Plat::DPSYS_DESTROYPLAYERORGROUP: ReadPlayerTable(); break;
      case Plat::DPSYS_SESSIONLOST:
      // A lost session or a change of host ends the lobby for this machine.
      case Plat::DPSYS_HOST: return true;
      default: break;
    }
  }
  return false;
}

void TMainMenu::UpdateLobby() {
  if (!DPFramework) return;
  PartyListBox->Enable();
  // Messages come first, so leaving wins over starting in the same frame.
  if (PollLobbyMessages()) {
    LeaveLobby();
    return;
  }
  if (LobbyAllReady && !LobbyConflict) {
    StartNetworkGame();
    return;
  }
  const bool ready = IsLocalReady();
  // While ready, the player can neither cancel nor change party; confirm follows the table's rule,
  // which also weighs whether this machine hosts.
  PageButtons[mpLobby][pbConfirm]->SetEnabled(LobbyTable.CanConfirm(LocalPlayerDPID, IsHost()));
  PageButtons[mpLobby][pbCancel]->SetEnabled(!ready);
  PartyListBox->SetEnabled(!ready);
}

void TMainMenu::PartyClick(DXWin::TDXControl*) {
  // Clicks count only on the lobby page and while the list is unlocked.
  if (Page == mpLobby && PartyListBox->IsEnabled()) ChooseParty();
}

void TMainMenu::ChooseParty() {
  if (PartyListBox->ItemIndex < 0) return;
  // Choosing a party clears ready, so every change must be confirmed again.
  SetLocalPlayerData(static_cast<u32>(PartyListBox->ItemIndex), 0);
  ReadPlayerTable();
}

void TMainMenu::ConfirmParty() {
  // Confirming keeps the current party and sets ready.
  SetLocalPlayerData(LocalParty(), 1);
  ReadPlayerTable();
}

void TMainMenu::LeaveLobby() {
  // Order: the scenario first, then the player, then the session; the transport stays for the
  // session page.
  if (GameLink) GameLink->CloseScenario();
  DestroyLocalPlayer();
  if (DPFramework) DPFramework->CloseSession();
  LobbyTable.Players.clear();
  LobbyAllReady = LobbyConflict = 0;
  ShowSessionPage();
}

void TMainMenu::StartNetworkGame() {
  ShowMainPage();
  Dismiss();
  const bool host = IsHost();
  // Only the host marks the session as started.
  if (host) {
    // No one joins a game under way.
    Plat::DPSESSIONDESC2 desc;
    DPFramework->GetSessionDesc(&desc);
    desc.dwFlags |= StartedSessionFlags;
    DPFramework->SetSessionDesc(&desc);
  }
  // The parameters are taken from the table before it is cleared below.
  const TGameParams params = NetworkGameParams(LobbyTable, LocalPlayerDPID, host);
  LobbyTable.Players.clear();
  LobbyAllReady = LobbyConflict = 0;
  // The lobby state is cleared even when there is no game link.
  if (!GameLink) return;
  GameLink->StartGame(params);
  GameLink->Activate();
}

// Drawing.

std::string TMainMenu::ScenarioPlayerName(u32 player) const {
  const GameData::TScenario* s = GameLink ? GameLink->CurrentScenario() : nullptr;
  const GameData::TPlayer* p = s ? s->PlayerAt(static_cast<i32>(player)) : nullptr;
  return p ? p->Name : std::string();
}

void TMainMenu::DrawScenarioRow(Plat::TSurface* surface, const Base::TRect& row, bool hot, bool selected, int index) {
  Gfx::TFont* font = StandardFont(4);
  if (font && index >= 0 && index < Scenarios.Count()) {
    const TScenarioInfo& info = *Scenarios[index];
    std::string title = info.Description;
    // Shortened to the row width less 6 pixels of margin on each side.
    font->AbbreviateToWidth(title, row.Right - row.Left - 12, -1);
    font->DrawText(surface, row.Left + 6, row.Top + 6, title, Gfx::PackRGB565(0xABCDEF), &row);
    // The version part is always printed as 1.0.
    const std::string details = Base::Format("Parteien: %d, Gr\xF6\xDF" "e %dx%d, Version %d.%d", static_cast<int>(info.Parties),
                                             info.MapWidth, info.MapHeight, 1, 0);
    font->DrawText(surface, row.Left + 6, row.Top + 40, details, Gfx::PackRGB565(0xA0A0A0), &row);
  }
  DrawRowFrame(surface, row, hot, selected);
}

void TMainMenu::DrawPartyRow(Plat::TSurface* surface, const Base::TRect& row, bool hot, bool selected, int index) {
  Gfx::TFont* font = StandardFont(4);
  // Index 0 is the spectators' row; party indices also pick the colour from PlayerColors.
  if (font && index >= 0 && index <= static_cast<int>(MaxParties)) {
    const std::string name = index == 0 ? std::string("Zuschauer") : ScenarioPlayerName(static_cast<u32>(index));
    font->DrawText(surface, row.Left + 10, row.Top + 3, name, Gfx::PackRGB565(Gfx::PlayerColors[index]), &row);
  }
  // The hover highlight shows only while the list takes clicks.
  DrawRowFrame(surface, row, hot && PartyListBox->IsEnabled(), selected);
}

void TMainMenu::DrawLobby(Plat::TSurface* surface) {
  Gfx::TFont* font = StandardFont(4);
  if (!font || SelectedScenario < 0 || SelectedScenario >= Scenarios.Count()) return;
  const Base::TRect list = PartyListBox->GetScreenRect();
  // A separator under the list; the blocks below it follow one another downward, each wrapped to
  // 405 pixels and moved down by its own height.
  Gfx::FillRect(surface, Left + 113, list.Bottom + 10, 437, 1, Gfx::PackRGB565(0x303030), nullptr);
  i32 y = list.Bottom + 17;
  const i32 x = Left + 125, width = 405;
  auto block = [&](const std::string& text, u32 colour, bool mark) {
    const std::string wrapped = font->WrapText(width, text);
    font->DrawText(surface, x, y, wrapped, Gfx::PackRGB565(colour), nullptr);
    // The red "!" marks a party that more than one player has chosen.
    if (mark) font->DrawText(surface, Left + 120, y, "!", Gfx::PackRGB565(0xFF0000), nullptr);
    y += font->TextHeight(wrapped);
  };
  const u32 parties = Scenarios[SelectedScenario]->Parties;
  // Parties beyond MaxParties are not listed; the spectators' block comes last.
  for (u32 p = 1; p <= parties && p <= MaxParties; ++p)
    block(ScenarioPlayerName(p) + ": " + LobbyTable.NamesOfParty(p), Gfx::PlayerColors[p], LobbyTable.IsPartyTakenTwice(p));
  block("Zuschauer: " + LobbyTable.NamesOfParty(0), Gfx::PlayerColors[0], false);
}

}  // namespace Main
