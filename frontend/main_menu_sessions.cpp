// The first multiplayer pages: the connection (protocol) and the list of
// network games, refreshed by a search worker while the page is shown; the
// scenarios that can be played over the network; closing the network.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "controls/dialogs.h"
#include "controls/sprite_scroll_bar.h"
#include "controls/standard_font.h"
#include "controls/text_buttons.h"
#include "engine/athread/action_thread.h"
#include "engine/base/base.h"
#include "engine/d3dframe/d3dframe.h"
#include "engine/data/archive.h"
#include "engine/dpframe/dpframe.h"
#include "engine/dxapp/dxapp.h"
#include "engine/gfx/colors.h"
#include "engine/gfx/font.h"
#include "engine/gfx/screen.h"
#include "engine/gfx/sprite.h"
#include "frontend/game_link.h"
#include "frontend/main_menu.h"
#include "frontend/scenario_info.h"
#include "world/data2/global_data.h"
#include "world/scenario/scenario.h"

namespace Main {

namespace {

// Shared placement for every network-page list: the same left edge, top and width. Session and
// scenario rows are 66 pixels high, lobby party rows 26.
constexpr i32 ListLeft = 120, ListTop = 201, ListWidth = 410, RowHeight = 66, PartyRowHeight = 26;

// Indexed by the connection row. Row 0 is TCP/IP and row 1 is IPX/SPX, the same order
// CreateTransport uses to choose which address to build.
const char* const ConnectionNames[2] = {"TCP/IP Verbindung", "IPX/SPX Verbindung"};

// A game that cannot be joined is listed dimmed, yet readable on the same
// dark ground as the light rows beside it: a darker red would not be.
constexpr u32 JoinableColour = 0xABCDEF, UnjoinableColour = 0xC06060;

// Builds a list box in the group at the shared position, with the given row height and number of
// visible rows. It is tied to the scroll bar, or to none when bar is null.
DXWin::TDXListBox* NewList(DXWin::TDXGroup* group, i32 rowHeight, i32 rows, TSpriteScrollBar* bar) {
  auto* list = new DXWin::TDXListBox(group, ListWidth, rowHeight, bar);
  list->SetPosition(ListLeft, ListTop);
  list->RowCount = rows;
  return list;
}

// A scroll bar for one list, narrowed to 15 pixels.
TSpriteScrollBar* NewBar(DXWin::TDXGroup* group) {
  auto* bar = new TSpriteScrollBar(group, true, 52, 26);
  bar->Width = 15;
  return bar;
}

}  // namespace

// The pulsing frame of the row under the pointer, or the selected row's.
void DrawRowFrame(Plat::TSurface* surface, const Base::TRect& row, bool hot, bool selected) {
  u32 frame = 0;
  if (hot) {
    const i32 count = DXApplication ? static_cast<i32>(DXApplication->UpdateCount % 128) : 0;
    // This is the same pulse as the save rows: a grey that goes from 127 up to 191 and back over
    // 128 updates.
    frame = static_cast<u32>((191 - std::abs(count - 64)) * 0x010101);
  } else if (selected) {
    frame = 0xC0C0C0;
  } else {
    return;
  }
  Gfx::FrameRect(surface, row.Left, row.Top + 1, row.Right - row.Left, row.Bottom - row.Top - 2, Gfx::PackRGB565(frame),
                 nullptr);
}

// Creates the four network lists from one table. Each list gets its own draw handler and the
// shared double-click handler, and the lobby's party list gets no scroll bar.
void TMainMenu::BuildNetworkPages() {
  struct TListPlace {
    u8 Page;
    i32 RowHeight, Rows;
    bool Bar;
    DXWin::TDXListBox** List;
    DXWin::TDrawItemEvent Draw;
  };
  const TListPlace places[] = {
      {mpConnection, 44, 6, true, &ConnectionListBox, DXWin::TDrawItemEvent::Of<&TMainMenu::DrawConnection>(this)},
      {mpSession, RowHeight, 4, true, &SessionListBox, DXWin::TDrawItemEvent::Of<&TMainMenu::DrawSession>(this)},
      {mpScenario, RowHeight, 4, true, &ScenarioListBox, DXWin::TDrawItemEvent::Of<&TMainMenu::DrawScenarioRow>(this)},
      {mpLobby, PartyRowHeight, 5, false, &PartyListBox, DXWin::TDrawItemEvent::Of<&TMainMenu::DrawPartyRow>(this)},
  };
  // The bars made here fill ScrollBars from index 2 onward in table order: connection 2, session
  // 3, scenario 4. Indices 0 and 1 are left untouched.
  int bars = 2;
  for (const TListPlace& p : places) {
    TSpriteScrollBar* bar = p.Bar ? NewBar(Groups[p.Page]) : nullptr;
    if (bar) ScrollBars[bars++] = bar;
    DXWin::TDXListBox* list = NewList(Groups[p.Page], p.RowHeight, p.Rows, bar);
    list->OnDrawItem = p.Draw;
    // Every network list sends double-clicks to ListDoubleClick.
    list->OnDblClick = DXWin::TMouseEvent::Of<&TMainMenu::ListDoubleClick>(this);
    list->UpdateLayout();
    *p.List = list;
  }
  // Of these lists, only the party list reacts to a single click.
  PartyListBox->OnClick = DXWin::TNotifyEvent::Of<&TMainMenu::PartyClick>(this);
}

// Routes a page button by page and place. pbConfirm is the page's main action. On the session page
// pbThird leads to the scenario page, and any other place goes back one page.
void TMainMenu::NetworkButtonClick(u8 page, int place) {
  switch (page) {
    case mpConnection:
      if (place == pbConfirm)
        ConfirmConnection();
      else
        ShowMainPage();
      break;
    case mpSession:
      if (place == pbConfirm) {
        JoinSelectedSession();
      } else if (place == pbThird) {
        // The search worker is stopped before the session page is left.
        StopSessionSearch();
        ShowScenarioPage();
      } else {
        // The search worker calls into the transport, so it is stopped before DestroyTransport
        // deletes that transport.
        StopSessionSearch();
        DestroyTransport();
        ShowConnectionPage();
      }
      break;
    case mpLobby:
      if (place == pbConfirm)
        ConfirmParty();
      else
        LeaveLobby();
      break;
    case mpScenario:
      if (place == pbConfirm)
        HostSelectedScenario();
      else
        ShowSessionPage();
      break;
    default: break;
  }
}

// A double-click acts as confirm only when it lands on a row and the confirm button is enabled, so
// it follows the same rules as the button. Pages other than these four have no list here and do
// nothing.
void TMainMenu::NetworkDoubleClick(int x, int y) {
  DXWin::TDXListBox* lists[MenuPageCount] = {};
  lists[mpConnection] = ConnectionListBox;
  lists[mpSession] = SessionListBox;
  lists[mpLobby] = PartyListBox;
  lists[mpScenario] = ScenarioListBox;
  DXWin::TDXListBox* list = lists[Page];
  TMenuButton* confirm = PageButtons[Page][pbConfirm];
  if (!list || list->ItemAt(x, y) < 0 || !confirm || !confirm->IsEnabled()) return;
  NetworkButtonClick(Page, pbConfirm);
}

// Page 4.

void TMainMenu::ShowConnectionPage() {
  // The list always has two rows, one for each ConnectionNames entry, and row 0 starts selected.
  ConnectionListBox->ItemCount = 2;
  ConnectionListBox->TopIndex = 0;
  ConnectionListBox->ItemIndex = 0;
  ConnectionListBox->UpdateLayout();
  ConnectionListBox->Enable();
  PageButtons[mpConnection][pbConfirm]->Enable();
  PageButtons[mpConnection][pbCancel]->Enable();
  EnterPage(mpConnection);
  Groups[mpConnection]->Show();
}

// Closes any earlier network before making a new transport. If no transport can be made, a modal
// dialog reports that the protocol is not installed.
void TMainMenu::ConfirmConnection() {
  CloseNetwork();
  if (CreateTransport(ConnectionListBox->ItemIndex)) {
    ShowSessionPage();
    return;
  }
  if (DXApplication) DXApplication->ResetTiming = 1;
  if (!WindowSystem) return;
  auto dialog = std::make_unique<THorizInfoDialog>(WindowSystem);
  dialog->SetText("Dieses Verbindungsprotokoll ist nicht installiert. Es muss zuerst installiert werden.");
  dialog->ShowModal(true);
}

// Row 0 builds a TCP/IP address with an empty string, and any other row builds an IPX address. A
// DirectPlay error at any step destroys the partly made transport and returns false. Other
// exceptions pass on to the caller.
bool TMainMenu::CreateTransport(int connection) {
  DestroyTransport();
  try {
    DPFramework = new DPFrame::TDPFramework;
    const std::vector<u8> address =
        connection == 0 ? DPFramework->CreateTCPIPAddress("") : DPFramework->CreateIPXAddress();
    DPFramework->InitializeConnection(address);
    return true;
  } catch (const DPFrame::EDirectPlayError&) {
    DestroyTransport();
    return false;
  }
}

// Closes the game link's current scenario only when it runs on this transport. A scenario on
// another network, or no scenario, is left alone.
void TMainMenu::CloseGameOnTransport() {
  const GameData::TScenario* s = GameLink && DPFramework ? GameLink->CurrentScenario() : nullptr;
  if (s && s->Network == DPFramework) GameLink->CloseScenario();
}

// Any scenario still using the transport is closed before the transport is deleted.
void TMainMenu::DestroyTransport() {
  if (!DPFramework) return;
  CloseGameOnTransport();
  delete DPFramework;
  DPFramework = nullptr;
}

void TMainMenu::CloseNetwork() {
  // Stops the search first, since its worker uses the transport that is deleted at the end.
  StopSessionSearch();
  CloseGameOnTransport();
  // A host's closing tells its guests that the host has left, and its player
  // goes with the session; destroyed first, that player would reach them as
  // any player who left.
  if (!IsHost()) DestroyLocalPlayer();
  if (DPFramework) {
    // A transport without a session has none to close: it goes all the same.
    try {
      DPFramework->CloseSession();
    } catch (const std::exception&) {
    }
  }
  // For a host, the local player is destroyed only here, after CloseSession.
  DestroyLocalPlayer();
  DestroyTransport();
}

// Page 5.

void TMainMenu::ShowSessionPage() {
  // The page opens empty and disabled. UpdateSessionPage later enables it and fills it from the
  // search.
  SessionCopies.clear();
  SessionListBox->ItemCount = 0;
  SessionListBox->TopIndex = 0;
  SessionListBox->ItemIndex = 0;
  SessionListBox->UpdateLayout();
  SessionListBox->Disable();
  for (TMenuButton* b : PageButtons[mpSession]) b->Disable();
  EnterPage(mpSession);
  Groups[mpSession]->Show();
  // The scenarios have to be listed before FindScenario is used, and DrawSession, CanJoinSession
  // and JoinSession all depend on FindScenario.
  BuildScenarioList();
}

// Runs the search in a cycle. With no worker, it starts one that enumerates sessions. When that
// worker has finished, it is deleted and the transport's Sessions are copied into SessionCopies,
// and the next call starts a fresh search, so the list keeps refreshing. While a worker runs, the
// rows stay as they are.
void TMainMenu::UpdateSessionPage() {
  if (!DPFramework) return;
  if (!SessionSearch) {
    SessionSearch = new TActionThread;
    DPFrame::TDPFramework* transport = DPFramework;
    // The lambda captures the transport pointer, so the transport has to outlive the worker. This
    // is why the callers shown stop the search before they destroy the transport.
    SessionSearch->SetMethod([transport] { transport->EnumSessions(0); });
    SessionSearch->Start(0);
  } else if (!SessionSearch->IsRunning()) {
    delete SessionSearch;
    SessionSearch = nullptr;
    SessionCopies.clear();
    for (const Plat::DPSESSIONDESC2* d : DPFramework->Sessions) SessionCopies.push_back(*d);
    SessionListBox->ItemCount = static_cast<i32>(SessionCopies.size());
    SessionListBox->UpdateLayout();
  }
  SessionListBox->Enable();
  PageButtons[mpSession][pbThird]->Enable();
  PageButtons[mpSession][pbCancel]->Enable();
  const i32 row = SessionListBox->ItemIndex;
  // Confirm is enabled only for a row inside SessionCopies whose session CanJoinSession accepts.
  // For example, row 2 with only 2 copies leaves it disabled.
  PageButtons[mpSession][pbConfirm]->SetEnabled(
      row >= 0 && row < static_cast<i32>(SessionCopies.size()) && CanJoinSession(SessionCopies[static_cast<std::size_t>(row)]));
}

// Polls once per millisecond until the running enumeration finishes, then deletes the worker. It
// waits for the search; it does not cancel it.
void TMainMenu::StopSessionSearch() {
  if (!SessionSearch) return;
  while (SessionSearch->IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  delete SessionSearch;
  SessionSearch = nullptr;
}

// Whether a session can be joined also depends on whether its scenario ID, dwUser2, matches one of
// the local Scenarios.
bool TMainMenu::CanJoinSession(const Plat::DPSESSIONDESC2& desc) const {
  return Main::CanJoinSession(desc, FindScenario(desc.dwUser2) >= 0);
}

// After the search stops, the selected copy is looked up again in the transport's current
// Sessions. The copies are then refreshed from those Sessions. The join goes ahead only if that
// session is still there and can be joined, and JoinSession, CreateLocalPlayer and EnterLobby then
// run in that order.
void TMainMenu::JoinSelectedSession() {
  StopSessionSearch();
  if (!DPFramework) return;
  const i32 row = SessionListBox->ItemIndex;
  const Plat::DPSESSIONDESC2* selected =
      row >= 0 && row < static_cast<i32>(SessionCopies.size()) ? &SessionCopies[static_cast<std::size_t>(row)] : nullptr;
  const int i = selected ? DPFramework->IndexOfSession(selected) : -1;
  SessionCopies.clear();
  for (const Plat::DPSESSIONDESC2* d : DPFramework->Sessions) SessionCopies.push_back(*d);
  SessionListBox->ItemCount = static_cast<i32>(SessionCopies.size());
  SessionListBox->UpdateLayout();
  if (i < 0 || !CanJoinSession(*DPFramework->Sessions[i])) return;
  JoinSession(i);
  CreateLocalPlayer();
  EnterLobby();
}

void TMainMenu::JoinSession(int index) {
  // SelectedScenario is set before the join, so the lobby preview shows the session's scenario.
  SelectedScenario = FindScenario(DPFramework->Sessions[index]->dwUser2);
  DPFramework->JoinSession(index);
}

// The scenario list.

void TMainMenu::BuildScenarioList() {
  // Lists only archive entries whose names end in .scn, compared without regard to case, that read
  // successfully and are Offered. For example, MAP1.SCN counts but map1.scn.bak does not. The name
  // is passed on in its original case.
  Scenarios.Clear();
  const Data::TArchive* archive = Data2::ScenarioArchive;
  if (!archive) return;
  for (i32 i = 0; i < archive->Count(); ++i) {
    const std::string name = archive->GetFileName(i);
    std::string lower = name;
    // Passing the byte as unsigned char keeps tolower defined for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".scn") != 0) continue;
    auto info = std::make_unique<TScenarioInfo>();
    if (ReadScenarioInfo(*info, name) && info->Offered()) Scenarios.Add(info.release());
  }
}

bool TMainMenu::ReadScenarioInfo(TScenarioInfo& info, const std::string& fileName) {
  if (!Data2::ScenarioArchive || !info.Read(*Data2::ScenarioArchive, fileName)) return false;
  // A preview is uploaded only when a 3D device exists and the preview has content.
  if (info.Preview && D3DFramework && D3DFramework->Device3D && !info.Preview->IsEmpty()) info.Preview->Upload(false);
  return true;
}

// Linear search in which the first scenario with that network ID wins. It returns -1 when none
// matches.
int TMainMenu::FindScenario(u32 networkID) const {
  for (i32 i = 0; i < Scenarios.Count(); ++i)
    if (Scenarios[i]->ScenarioNetworkID == networkID) return i;
  return -1;
}

// Drawing.

void TMainMenu::DrawConnection(Plat::TSurface* surface, const Base::TRect& row, bool hot, bool selected, int index) {
  if (LabelFont && index >= 0 && index < 2) {
    // Centres the label vertically in the row.
    const i32 y = row.Top + (row.Bottom - row.Top) / 2 - LabelFont->Height / 2;
    LabelFont->DrawText(surface, row.Left + 20, y, ConnectionNames[index], 0, &row);
  }
  DrawRowFrame(surface, row, hot, selected);
}

void TMainMenu::DrawSession(Plat::TSurface* surface, const Base::TRect& row, bool hot, bool selected, int index) {
  Gfx::TFont* font = StandardFont(4);
  // Rows beyond SessionCopies draw only their frame.
  if (font && index >= 0 && index < static_cast<i32>(SessionCopies.size())) {
    const Plat::DPSESSIONDESC2& desc = SessionCopies[static_cast<std::size_t>(index)];
    const int s = FindScenario(desc.dwUser2);
    // scenario points to the local facts, or is null when the session's scenario is not among the
    // local ones.
    const TSessionScenario facts = s >= 0 ? Scenarios[s]->RowFacts() : TSessionScenario{};
    const TSessionScenario* scenario = s >= 0 ? &facts : nullptr;
    const std::string title = SessionTitle(desc, scenario, row.Right - row.Left - 12,
                                           [font](std::string& t, i32 w, i32 at) { font->AbbreviateToWidth(t, w, at); });
    const u32 colour = CanJoinSession(desc) ? JoinableColour : UnjoinableColour;
    font->DrawText(surface, row.Left + 6, row.Top + 6, title, Gfx::PackRGB565(colour), &row);
    font->DrawText(surface, row.Left + 6, row.Top + 40, SessionDetails(desc, scenario), Gfx::PackRGB565(0xA0A0A0), &row);
  }
  DrawRowFrame(surface, row, hot, selected);
}

void TMainMenu::DrawScenarioPreview(Plat::TSurface* surface, int scenario) {
  if (scenario < 0 || scenario >= Scenarios.Count()) return;
  Gfx::TSprite* preview = Scenarios[scenario]->Preview.get();
  if (!preview || preview->IsEmpty()) return;
  // Fits the preview into a 130 by 100 box, keeping its shape, and centres it. For example, a
  // 260×100 preview scales by 0.5 to 130×50, which leaves 25 pixels above and below.
  const double scale = std::min(130.0 / preview->Width, 100.0 / preview->Height);
  const i32 w = static_cast<i32>(preview->Width * scale), h = static_cast<i32>(preview->Height * scale);
  const Base::TRect dest{Left + 261 + (130 - w) / 2, Top + 73 + (100 - h) / 2, Left + 391 - (130 - w) / 2,
                         Top + 173 - (100 - h) / 2};
  preview->DrawStretched(surface, 0, dest, nullptr, false);
}

void TMainMenu::DrawNetworkPage(Plat::TSurface* surface) {
  if (Page == mpSession) {
    const i32 row = SessionListBox->ItemIndex;
    if (row < 0 || row >= static_cast<i32>(SessionCopies.size())) return;
    const Plat::DPSESSIONDESC2& desc = SessionCopies[static_cast<std::size_t>(row)];
    // On the session page a preview is drawn only for sessions whose dwUser1 equals
    // ProgramVersion.
    if (desc.dwUser1 == ProgramVersion) DrawScenarioPreview(surface, FindScenario(desc.dwUser2));
  } else if (Page == mpScenario) {
    if (ScenarioListBox->ItemCount > 0) DrawScenarioPreview(surface, ScenarioListBox->ItemIndex);
  } else if (Page == mpLobby) {
    // The lobby shows the scenario in SelectedScenario. DrawScenarioPreview ignores indices
    // outside Scenarios, such as -1.
    DrawScenarioPreview(surface, SelectedScenario);
    DrawLobby(surface);
  }
}

}  // namespace Main
