/*
 * Runs one multiplayer session in which the host relays everything: a host keeps a link to each
 * client, a client one link to the host, and each side keeps the player table, the description and
 * a receive queue per local player. Game-facing calls and the provider's callbacks on the loop
 * thread share one Mutex; calls that wait on the network (joining, a client creating a player)
 * sleep on Changed until a frame handler settles them. Handlers never remove a link at once: Drop
 * marks it, and Reap, at the end of each entry point, closes it and either removes the players it
 * owned (host) or loses the session (client). Messages for local players carry one increasing
 * sequence number across all queues, whose total size and count are capped together.
 */
#include "engine/platform/net/net_session.h"

#include <algorithm>
#include <thread>
#include <type_traits>

namespace Plat {

namespace {

// IDs count up from here through NextID, so the first ones stay clear of 0, the value of
// DPID_ALLPLAYERS and DPID_SYSMSG.
constexpr DPID FirstPlayerID = 0x00010001;
// Caps the sessions one search collects, however many hosts reply; a repeated reply replaces its
// entry instead.
constexpr std::size_t MaxKnownSessions = 256;
constexpr auto JoinRetryPause = std::chrono::milliseconds(20);

// Packs the words low byte first: {3, 1, 0x00010001} becomes 03 00 00 00 01 00 00 00 01 00 01 00.
std::vector<std::uint8_t> SystemMessage(std::initializer_list<std::uint32_t> words) {
  std::vector<std::uint8_t> out;
  out.reserve(words.size() * 4);
  for (std::uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  return out;
}

// The password and the reserved words are left at their defaults.
DPSESSIONDESC2 FromWire(const Wire::TDesc& w) {
  DPSESSIONDESC2 d;
  d.dwFlags = w.Flags;
  d.guidInstance = w.Instance;
  d.guidApplication = w.Application;
  d.dwMaxPlayers = w.MaxPlayers;
  d.dwCurrentPlayers = w.CurrentPlayers;
  d.lpszSessionName = w.Name;
  d.dwUser1 = w.User[0];
  d.dwUser2 = w.User[1];
  d.dwUser3 = w.User[2];
  d.dwUser4 = w.User[3];
  return d;
}

// Fields the host publishes from a caller's description.
void TakePublicFields(DPSESSIONDESC2& to, const DPSESSIONDESC2& from) {
  // Leaves the instance and application GUIDs and the player count alone, so SetDesc cannot change
  // which session this is.
  to.dwFlags = from.dwFlags;
  to.dwMaxPlayers = from.dwMaxPlayers;
  to.lpszSessionName = from.lpszSessionName;
  to.lpszPassword = from.lpszPassword;
  to.dwUser1 = from.dwUser1;
  to.dwUser2 = from.dwUser2;
  to.dwUser3 = from.dwUser3;
  to.dwUser4 = from.dwUser4;
}

// An absent name fits; a present one fits up to MaxNameBytes bytes.
bool NameFits(const std::optional<std::string>& name) { return !name || name->size() <= Wire::MaxNameBytes; }

}  // namespace

// The provider gets this session as its endpoint; the heartbeat is armed through Loop.Run, as its
// timer belongs to the loop's context.
TNetSession::TNetSession(const TNetSettings& settings, const TProviderFactory& makeProvider)
    : Settings(settings), HeartbeatTimer(Loop.Context()), Random(std::random_device{}()) {
  Provider = makeProvider(Loop, *this, Settings);
  Loop.Run([this] { ArmHeartbeat(); });
}

// Stops the loop before closing the links that are left; unlike Close, it sends no closing frame
// and waits for no flush.
TNetSession::~TNetSession() {
  Loop.Stop();
  std::lock_guard lock(Mutex);
  for (auto& l : Links) l->Link->Close();
}

// ---- Enumeration ----

HRESULT TNetSession::EnumSessions(const TGuid& application, std::uint32_t timeoutMs,
                                  std::vector<DPSESSIONDESC2>& found) {
  // One search at a time: the nonce, the application and Collecting belong to the search in
  // progress.
  std::lock_guard enumLock(EnumMutex);
  std::vector<std::uint8_t> query;
  {
    std::lock_guard lock(Mutex);
    // Found keeps only replies that echo this nonce, so a late answer to an earlier search is not
    // counted.
    EnumNonce = static_cast<std::uint32_t>(Random());
    EnumApplication = application;
    Collecting.clear();
    Enumerating = true;
    query = Wire::EncodeQuery({Wire::ProtocolVersion, EnumNonce, application});
  }
  if (Settings.Tap) Settings.Tap(query);
  std::string error;
  bool started = Provider->StartQuery(query, error);
  // Replies arrive meanwhile through Found on the loop thread; a timeout of 0 means
  // Settings.EnumTimeoutMs.
  if (started) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs ? timeoutMs : Settings.EnumTimeoutMs));
  Provider->StopQuery();
  std::lock_guard lock(Mutex);
  Enumerating = false;
  if (!started) {
    Log("session search failed: " + error);
    return DPERR_NOCONNECTION;
  }
  // Known, which Join looks in, is replaced only by a search that started; a failed one leaves the
  // last list. The moved-from Collecting is cleared to put it in a known empty state.
  Known = std::move(Collecting);
  Collecting.clear();
  found.clear();
  for (const TKnownSession& k : Known) found.push_back(k.Desc);
  return DP_OK;
}

// Answers only while hosting and not frozen, and only a query of the same version and application.
// At most MaxEnumRepliesPerSecond replies go out per window, which restarts once it is a second
// old: with a limit of 10, the 11th query in one window gets none. The port comes from the
// provider and goes into the reply for the searcher to connect to.
std::vector<std::uint8_t> TNetSession::Answer(std::span<const std::uint8_t> query, std::uint16_t port) {
  std::lock_guard lock(Mutex);
  Wire::TEnumQuery q;
  if (State != TState::Hosting || Frozen || !Wire::DecodeQuery(query, q)) return {};
  if (q.Version != Wire::ProtocolVersion || !(q.Application == Desc.guidApplication)) return {};
  auto now = TClock::now();
  if (now - ReplyWindow >= std::chrono::seconds(1)) {
    ReplyWindow = now;
    RepliesInWindow = 0;
  }
  if (++RepliesInWindow > Settings.MaxEnumRepliesPerSecond) return {};
  auto reply = Wire::EncodeReply({Wire::ProtocolVersion, q.Nonce, port, WireDesc()});
  if (Settings.Tap) Settings.Tap(reply);
  return reply;
}

// Ignores replies outside a search or not matching its version, nonce and application. A reply for
// an instance already collected replaces that entry in place; a new one past MaxKnownSessions is
// left out.
void TNetSession::Found(std::span<const std::uint8_t> reply, const std::string& host) {
  std::lock_guard lock(Mutex);
  Wire::TEnumReply r;
  if (!Enumerating || !Wire::DecodeReply(reply, r)) return;
  if (r.Version != Wire::ProtocolVersion || r.Nonce != EnumNonce || !(r.Desc.Application == EnumApplication)) return;
  TKnownSession k{FromWire(r.Desc), TNetPeer{host, r.Port}};
  for (TKnownSession& old : Collecting)
    if (old.Desc.guidInstance == k.Desc.guidInstance) {
      old = std::move(k);
      return;
    }
  if (Collecting.size() < MaxKnownSessions) Collecting.push_back(std::move(k));
}

// ---- Opening and closing ----

HRESULT TNetSession::Host(const DPSESSIONDESC2& desc) {
  if (!NameFits(desc.lpszSessionName)) return DPERR_INVALIDPARAMS;
  {
    std::lock_guard lock(Mutex);
    // Only from Idle: a lost session must be closed before the next is hosted.
    if (State != TState::Idle) return DPERR_ALREADYINITIALIZED;
    ResetSession();
    Desc = DPSESSIONDESC2{};
    TakePublicFields(Desc, desc);
    Desc.guidApplication = desc.guidApplication;
    // A fresh instance GUID, one random byte each, tells this session apart from others of the
    // same application.
    for (auto& b : Desc.guidInstance.Bytes) b = static_cast<std::uint8_t>(Random());
    NextID = FirstPlayerID;
    State = TState::Hosting;
  }
  std::string error;
  // Hosting was set before Listen, which runs outside the lock, so queries reaching the new port
  // are answered; a failed Listen goes back to Idle.
  if (Provider->Listen(error)) return DP_OK;
  Log("cannot host: " + error);
  std::lock_guard lock(Mutex);
  State = TState::Idle;
  return DPERR_CANNOTCREATESERVER;
}

// Only a session found by the last EnumSessions can be joined; its address and application come
// from that list.
HRESULT TNetSession::Join(const TGuid& instance) {
  TNetPeer peer;
  TGuid application;
  {
    std::lock_guard lock(Mutex);
    if (State != TState::Idle) return DPERR_ALREADYINITIALIZED;
    auto k = std::find_if(Known.begin(), Known.end(), [&](const TKnownSession& s) { return s.Desc.guidInstance == instance; });
    if (k == Known.end()) return DPERR_NOSESSIONS;
    peer = k->Peer;
    application = k->Desc.guidApplication;
    ResetSession();
    State = TState::Joining;
  }
  // One request and one deadline serve every attempt, so retries never stretch the join past
  // ConnectTimeoutMs.
  const TFrameBytes request = Encode(Wire::TJoinRequest{Wire::ProtocolVersion, application, instance});
  const auto deadline = TClock::now() + std::chrono::milliseconds(Settings.ConnectTimeoutMs);
  for (;;) {
    bool pushedOut = false;
    const HRESULT result = JoinAttempt(peer, request, deadline, pushedOut);
    // A host whose door is full lets a newer connection take the place of
    // one it has not heard from yet: one pushed out before any answer
    // tries again while the time lasts.
    if (!pushedOut || TClock::now() + JoinRetryPause >= deadline) return result;
    std::this_thread::sleep_for(JoinRetryPause);
    std::lock_guard lock(Mutex);
    // Another call changed the state during the pause; this attempt's result stands.
    if (State != TState::Idle) return result;
    ResetSession();
    State = TState::Joining;
  }
}

HRESULT TNetSession::JoinAttempt(const TNetPeer& peer, const TFrameBytes& request, TClock::time_point deadline,
                                 bool& pushedOut) {
  // Milliseconds to the deadline, at least 1, so a deadline already passed still gives a positive
  // timeout.
  const auto left = [&] {
    return std::max<std::int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count());
  };
  std::string error;
  if (Settings.Tap) Settings.Tap(*request);
  // Connect may block, so it runs without the lock; the join request is its first frame.
  auto link = Provider->Connect(peer, static_cast<std::uint32_t>(left()), request, error);
  std::unique_lock lock(Mutex);
  if (!link) {
    State = TState::Idle;
    Log("cannot join " + peer.Host + ": " + error);
    return DPERR_NOCONNECTION;
  }
  auto ls = std::make_unique<TLinkState>();
  ls->Link = link;
  ls->LastHeard = TClock::now();
  Links.push_back(std::move(ls));
  link->Start();
  Reap();
  // The lock is released while waiting, so the loop thread can handle the host's answer: an accept
  // sets Joined, a refusal or a lost link sets Idle with JoinResult.
  bool settled = Changed.wait_for(lock, std::chrono::milliseconds(left()), [this] { return State != TState::Joining; });
  if (State == TState::Joined) return DP_OK;
  if (!settled) {
    Log("no answer from " + peer.Host + " to the join request");
    JoinResult = DPERR_TIMEOUT;
  }
  // A link lost before any answer leaves DPERR_CONNECTIONLOST in JoinResult, and only that makes
  // Join retry.
  pushedOut = JoinResult == DPERR_CONNECTIONLOST;
  for (auto& l : Links) l->Link->Close();
  Links.clear();
  State = TState::Idle;
  // JoinResult still DP_OK means the state left Joining without an answer, as when Close reset it.
  return JoinResult != DP_OK ? JoinResult : DPERR_CONNECTIONLOST;  // closed meanwhile
}

HRESULT TNetSession::Close() {
  bool wasHosting;
  std::vector<std::shared_ptr<TNetLink>> closing;
  {
    std::lock_guard lock(Mutex);
    wasHosting = State == TState::Hosting;
    if (wasHosting) {
      // Joined clients are told the session ended before their links close; Close ends a link only
      // once what was queued has gone out.
      auto closed = Encode(Wire::TSessionClosed{});
      for (auto& l : Links)
        if (l->Joined) SendTo(*l, closed);
    }
    for (auto& l : Links) {
      l->Link->Close();
      closing.push_back(l->Link);
    }
    Links.clear();
    ResetSession();
    State = TState::Idle;
  }
  // StopListening may block like the other provider calls, so it runs after the lock is released.
  if (wasHosting) Provider->StopListening();
  // What was said last (a host's closing, a player's leaving) must reach the
  // peers even when the transport is deleted right after.
  const auto deadline = TClock::now() + std::chrono::milliseconds(Settings.CloseFlushMs);
  // One deadline shared by all links bounds the whole wait by CloseFlushMs.
  for (auto& link : closing) link->WaitClosed(deadline);
  return DP_OK;
}

// Callers hold Mutex. Waking the waiters lets a pending CreatePlayer find its entry gone and
// return DPERR_SESSIONLOST.
void TNetSession::ResetSession() {
  Players.clear();
  PendingCreates.clear();
  QueuedBytes = QueuedMessages = 0;
  JoinResult = DP_OK;
  Desc = DPSESSIONDESC2{};
  Changed.notify_all();
}

// Called with Mutex held. A join in progress ends with DPERR_CONNECTIONLOST, which Join takes as
// pushed out. A joined session becomes Lost: remote players go, and each local player gets forced
// system messages, DPSYS_HOST then DPSYS_SESSIONLOST when the host closed, so a full queue cannot
// swallow them. In any state the links close and unanswered player creations fail with
// DPERR_SESSIONLOST.
void TNetSession::LoseSession(const std::string& reason, bool hostLeft) {
  if (State == TState::Joining) {
    JoinResult = DPERR_CONNECTIONLOST;
    State = TState::Idle;
  } else if (State == TState::Joined) {
    Log("session lost: " + reason);
    State = TState::Lost;
    std::erase_if(Players, [](const auto& p) { return !p->Local; });
    // No player takes over as host: a host that leaves ends the session,
    // and its players hear first that the host left.
    auto host = SystemMessage({DPSYS_HOST});
    auto lost = SystemMessage({DPSYS_SESSIONLOST});
    for (auto& p : Players) {
      if (hostLeft) Deliver(*p, DPID_SYSMSG, host, true);
      Deliver(*p, DPID_SYSMSG, lost, true);
    }
  }
  for (auto& l : Links) l->Link->Close();
  Links.clear();
  for (auto& [token, pending] : PendingCreates)
    if (!pending.Done) pending = {true, DPERR_SESSIONLOST, 0};
  Changed.notify_all();
}

// ---- Players and the description ----

HRESULT TNetSession::GetPlayers(std::vector<TPlayerView>& out) {
  // Players come out in ID order, as AddPlayer keeps the table sorted.
  std::lock_guard lock(Mutex);
  if (State == TState::Idle || State == TState::Joining) return DPERR_NOCONNECTION;
  // Only the local players are left of a lost session: listed, they would
  // read as a whole session, and a lobby as ready to start.
  if (State == TState::Lost) return DPERR_SESSIONLOST;
  out.clear();
  for (const auto& p : Players) out.push_back({p->ID, p->Name, p->Local});
  return DP_OK;
}

HRESULT TNetSession::CreatePlayer(const std::string& name, DPID& id) {
  if (name.size() > Wire::MaxNameBytes) return DPERR_INVALIDPARAMS;
  std::unique_lock lock(Mutex);
  if (State == TState::Lost) return DPERR_SESSIONLOST;
  // A host creates its own players at once: the ID is assigned here, the other local players are
  // told, and joined clients learn of it with token 0, which marks it as not theirs.
  if (State == TState::Hosting) {
    if (Players.size() >= Wire::MaxSessionPlayers || (Desc.dwMaxPlayers && Players.size() >= Desc.dwMaxPlayers))
      return DPERR_CANTCREATEPLAYER;
    id = NextID++;
    AddPlayer(id, name, true, nullptr);
    NotifyLocals(SystemMessage({DPSYS_CREATEPLAYERORGROUP, DPPLAYERTYPE_PLAYER, id}), id);
    Broadcast(Encode(Wire::TPlayerAdded{id, 0, name}), nullptr);
    Reap();
    return DP_OK;
  }
  if (State != TState::Joined) return DPERR_NOCONNECTION;
  // Token 0 is kept for announcements that answer no request, so a wrapping counter skips it:
  // 0xFFFFFFFF increments to 0, then to 1.
  std::uint32_t token = ++NextToken ? NextToken : ++NextToken;
  PendingCreates[token] = {};
  // On a joined client the only link is the host's.
  SendTo(*Links.front(), Encode(Wire::TCreatePlayer{token, name}));
  Reap();
  // Waits without the lock until ClientFrame settles the request or a reset erases it, for at most
  // ConnectTimeoutMs.
  Changed.wait_for(lock, std::chrono::milliseconds(Settings.ConnectTimeoutMs),
                   [&] { return PendingCreates.count(token) == 0 || PendingCreates[token].Done; });
  auto it = PendingCreates.find(token);
  if (it == PendingCreates.end()) return DPERR_SESSIONLOST;
  TPendingCreate result = it->second;
  PendingCreates.erase(it);
  // The entry is gone now, so a later PlayerAdded for this token is handed back to the host with
  // TPlayerGone.
  if (!result.Done) return DPERR_TIMEOUT;
  if (result.Result == DP_OK) id = result.ID;
  return result.Result;
}

// Allowed after the session is lost too; the removal goes out only while a session stands. On a
// client the broadcast reaches just the host, which relays it.
HRESULT TNetSession::DestroyPlayer(DPID id) {
  std::lock_guard lock(Mutex);
  TPlayerState* p = FindPlayer(id);
  if (!p || !p->Local) return DPERR_INVALIDPLAYER;
  RemovePlayer(id);
  NotifyLocals(SystemMessage({DPSYS_DESTROYPLAYERORGROUP, DPPLAYERTYPE_PLAYER, id}), id);
  if (State == TState::Hosting || State == TState::Joined) Broadcast(Encode(Wire::TPlayerGone{id}), nullptr);
  Reap();
  return DP_OK;
}

// Any known player's data, local or remote.
HRESULT TNetSession::GetPlayerData(DPID id, std::vector<std::uint8_t>& data) {
  std::lock_guard lock(Mutex);
  TPlayerState* p = FindPlayer(id);
  if (!p) return DPERR_INVALIDPLAYER;
  data = p->Data;
  return DP_OK;
}

HRESULT TNetSession::SetPlayerData(DPID id, std::span<const std::uint8_t> data) {
  if (data.size() > Wire::MaxPlayerDataBytes) return DPERR_INVALIDPARAMS;
  std::lock_guard lock(Mutex);
  if (State == TState::Lost) return DPERR_SESSIONLOST;
  TPlayerState* p = FindPlayer(id);
  if (!p) return DPERR_INVALIDPLAYER;
  if (!p->Local) return DPERR_ACCESSDENIED;
  p->Data.assign(data.begin(), data.end());
  // Other local players hear of the change with its size; joined links get the data itself.
  NotifyLocals(SystemMessage({DPSYS_SETPLAYERORGROUPDATA, DPPLAYERTYPE_PLAYER, id, static_cast<std::uint32_t>(data.size())}), id);
  Broadcast(Encode(Wire::TPlayerData{id, p->Data}), nullptr);
  Reap();
  return DP_OK;
}

HRESULT TNetSession::GetDesc(DPSESSIONDESC2& out) {
  std::lock_guard lock(Mutex);
  if (State == TState::Idle || State == TState::Joining) return DPERR_NOCONNECTION;
  out = Desc;
  // The count is taken from the table, not from the stored description.
  out.dwCurrentPlayers = static_cast<std::uint32_t>(Players.size());
  return DP_OK;
}

// Only the host may change the description; joined clients replace theirs with the one broadcast.
HRESULT TNetSession::SetDesc(const DPSESSIONDESC2& desc) {
  if (!NameFits(desc.lpszSessionName)) return DPERR_INVALIDPARAMS;
  std::lock_guard lock(Mutex);
  if (State == TState::Idle || State == TState::Joining) return DPERR_NOCONNECTION;
  if (State != TState::Hosting) return DPERR_ACCESSDENIED;
  TakePublicFields(Desc, desc);
  Broadcast(Encode(Wire::TSessionDesc{WireDesc()}), nullptr);
  Reap();
  return DP_OK;
}

// ---- Messages ----

HRESULT TNetSession::Send(DPID from, DPID to, std::span<const std::uint8_t> data) {
  if (data.size() > Wire::MaxMessageBytes) return DPERR_SENDTOOBIG;
  std::lock_guard lock(Mutex);
  if (State == TState::Lost) return DPERR_SESSIONLOST;
  if (State != TState::Hosting && State != TState::Joined) return DPERR_INVALIDPLAYER;
  TPlayerState* sender = FindPlayer(from);
  TPlayerState* target = to == DPID_ALLPLAYERS ? nullptr : FindPlayer(to);
  if (!sender || !sender->Local || (to != DPID_ALLPLAYERS && !target)) return DPERR_INVALIDPLAYER;
  std::vector<std::uint8_t> bytes(data.begin(), data.end());
  // A message to a local player is queued here and never touches the network. One to all players
  // is queued for every other local player and then sent on: a client sends every outgoing frame
  // to the host, which relays it; a host sends it to the target's owning link, or to every joined
  // link. A refused local copy still lets the frame go out, and makes the result DPERR_BUSY.
  bool delivered = true;
  if (target && target->Local) {
    delivered = Deliver(*target, from, std::move(bytes));
  } else {
    if (!target)
      for (auto& p : Players)
        if (p->Local && p->ID != from) delivered = Deliver(*p, from, bytes) && delivered;
    auto frame = Encode(Wire::TData{from, to, std::move(bytes)});
    if (State == TState::Joined)
      SendTo(*Links.front(), frame);
    else if (target)
      SendTo(*target->Owner, frame);
    else
      Broadcast(frame, nullptr);
  }
  Reap();
  // A send that overran the backlog on a client drops the host's link, and Reap loses the session.
  if (State == TState::Lost) return DPERR_CONNECTIONLOST;
  return delivered ? DP_OK : DPERR_BUSY;
}

HRESULT TNetSession::Receive(DPID& from, DPID& to, std::uint32_t flags, std::vector<std::uint8_t>& data) {
  // DPRECEIVE_FROMPLAYER is not among the flags accepted.
  if (flags & ~(DPRECEIVE_ALL | DPRECEIVE_TOPLAYER | DPRECEIVE_PEEK)) return DPERR_INVALIDFLAGS;
  std::lock_guard lock(Mutex);
  TPlayerState* source = nullptr;
  if (flags & DPRECEIVE_TOPLAYER) {
    source = FindPlayer(to);
    if (!source || !source->Local) return DPERR_INVALIDPLAYER;
    if (source->Queue.empty()) return DPERR_NOMESSAGES;
  } else {
    // Without TOPLAYER, the local player whose first message has the lowest sequence number is
    // read, so messages come out in arrival order across players: fronts at 7 and 5 give the one
    // at 5.
    for (auto& p : Players)
      if (p->Local && !p->Queue.empty() && (!source || p->Queue.front().Seq < source->Queue.front().Seq))
        source = p.get();
    if (!source) return DPERR_NOMESSAGES;
  }
  TQueued& m = source->Queue.front();
  from = m.From;
  to = source->ID;
  // A peek copies the message and leaves it queued.
  if (flags & DPRECEIVE_PEEK) {
    data = m.Data;
    return DP_OK;
  }
  QueuedBytes -= m.Data.size();
  --QueuedMessages;
  data = std::move(m.Data);
  source->Queue.pop_front();
  return DP_OK;
}

// Once frozen, the session answers no queries, refuses connections, ignores frames, sends nothing
// and skips its heartbeat checks.
void TNetSession::Freeze() {
  std::lock_guard lock(Mutex);
  Frozen = true;
}

// ---- Network events ----

void TNetSession::Accepted(std::shared_ptr<TNetLink> link) {
  // A connection whose join request has come keeps its place ahead of those
  // that have sent none, also when this busy host has yet to read it: what
  // has arrived is read before one of them gives way.
  for (const std::shared_ptr<TNetLink>& waiting : PendingWhenFull()) waiting->TakeArrived();
  // Locked only now: TakeArrived delivers through Received, which takes Mutex itself.
  std::lock_guard lock(Mutex);
  if (State != TState::Hosting || Frozen) {
    link->Close();
    return;
  }
  if (DoorFull()) {
    // Players who joined keep their places; a connection still waiting to
    // join gives way to the newest, which may be a player about to join.
    TLinkState* oldest = OldestPending();
    if (!oldest) {
      LogConnection("refused a connection from " + link->PeerName() + ": too many connections");
      link->Close();
      return;
    }
    // With MaxPendingConnections 4 and four links yet to join, the one opened first is dropped.
    Drop(*oldest, "dropped " + oldest->Link->PeerName() + ", which had not joined, for a newer connection");
    Reap();
  }
  auto ls = std::make_unique<TLinkState>();
  ls->Link = std::move(link);
  // Opened starts the join deadline, LastHeard the silence timeout.
  ls->Opened = ls->LastHeard = TClock::now();
  Links.push_back(std::move(ls));
  // Started only once recorded, so its frames find it through FindLink.
  Links.back()->Link->Start();
}

void TNetSession::Received(TNetLink& link, std::span<const std::uint8_t> payload) {
  std::lock_guard lock(Mutex);
  TLinkState* from = FindLink(link);
  // Frames from a link already marked to drop, such as a refused join, are ignored; any frame,
  // even one that fails to decode, counts as a sign of life.
  if (!from || Frozen || !from->DropReason.empty()) return;
  from->LastHeard = TClock::now();
  Wire::TFrame frame;
  std::string error;
  if (!Wire::DecodeFrame(payload, frame, error))
    Drop(*from, "bad frame from " + link.PeerName() + ": " + error);
  else if (State == TState::Hosting)
    HostFrame(*from, frame);
  else
    ClientFrame(*from, frame);
  Reap();
}

void TNetSession::Closed(TNetLink& link, const std::string& reason) {
  std::lock_guard lock(Mutex);
  // On a client this drops the host's link, and Reap loses the session.
  if (TLinkState* l = FindLink(link)) Drop(*l, link.PeerName() + ": " + reason);
  Reap();
}

void TNetSession::HostFrame(TLinkState& from, Wire::TFrame& frame) {
  auto violation = [&] { Drop(from, std::string("unexpected ") + Wire::FrameName(frame) + " from " + from.Link->PeerName()); };
  auto owned = [&](DPID id) {
    TPlayerState* p = FindPlayer(id);
    return p && p->Owner == &from ? p : nullptr;
  };
  if (std::holds_alternative<Wire::TPing>(frame)) return;
  if (!from.Joined) {
    auto* req = std::get_if<Wire::TJoinRequest>(&frame);
    if (!req) return violation();
    HRESULT refusal = DP_OK;
    // Refusals are checked in order: protocol version, then the session's identity, then the join
    // flags, then the player limit.
    if (req->Version != Wire::ProtocolVersion)
      refusal = DPERR_UNSUPPORTED;
    else if (!(req->Application == Desc.guidApplication) || !(req->Instance == Desc.guidInstance))
      refusal = DPERR_NOSESSIONS;
    else if (Desc.dwFlags & (DPSESSION_NEWPLAYERSDISABLED | DPSESSION_JOINDISABLED))
      refusal = DPERR_NONEWPLAYERS;
    else if (Desc.dwMaxPlayers && Players.size() >= Desc.dwMaxPlayers)
      refusal = DPERR_NONEWPLAYERS;
    if (refusal != DP_OK) {
      // The refusal is queued before DropReason is set, since SendTo skips marked links; Reap then
      // closes the link behind it.
      SendTo(from, Encode(Wire::TJoinRefuse{refusal}));
      from.DropReason = "refused a join from " + from.Link->PeerName();
      return;
    }
    from.Joined = true;
    // The accept carries the description and every player with its data, so the new client starts
    // from the same table.
    Wire::TJoinAccept accept{WireDesc(), {}};
    for (const auto& p : Players) accept.Players.push_back({p->ID, p->Name, p->Data});
    SendTo(from, Encode(accept));
    return;
  }
  if (auto* f = std::get_if<Wire::TCreatePlayer>(&frame)) {
    // The same limits as the host's own CreatePlayer, plus NEWPLAYERSDISABLED.
    if ((Desc.dwFlags & DPSESSION_NEWPLAYERSDISABLED) || Players.size() >= Wire::MaxSessionPlayers ||
        (Desc.dwMaxPlayers && Players.size() >= Desc.dwMaxPlayers)) {
      SendTo(from, Encode(Wire::TPlayerRefused{f->Token, DPERR_CANTCREATEPLAYER}));
      return;
    }
    DPID id = NextID++;
    AddPlayer(id, f->Name, false, &from);
    if (!NotifyLocals(SystemMessage({DPSYS_CREATEPLAYERORGROUP, DPPLAYERTYPE_PLAYER, id}), id))
      return Drop(from, "receive queue full");
    // The requester gets its token back to match the reply to its request; the others get token 0.
    SendTo(from, Encode(Wire::TPlayerAdded{id, f->Token, f->Name}));
    Broadcast(Encode(Wire::TPlayerAdded{id, 0, std::move(f->Name)}), &from);
  } else if (auto* f = std::get_if<Wire::TPlayerGone>(&frame)) {
    // A client may remove or change only players created over its own link.
    if (!owned(f->ID)) return violation();
    RemovePlayer(f->ID);
    if (!NotifyLocals(SystemMessage({DPSYS_DESTROYPLAYERORGROUP, DPPLAYERTYPE_PLAYER, f->ID}), f->ID))
      return Drop(from, "receive queue full");
    Broadcast(Encode(*f), &from);
  } else if (auto* f = std::get_if<Wire::TPlayerData>(&frame)) {
    TPlayerState* p = owned(f->ID);
    if (!p) return violation();
    p->Data = f->Data;
    auto note = SystemMessage({DPSYS_SETPLAYERORGROUPDATA, DPPLAYERTYPE_PLAYER, f->ID, static_cast<std::uint32_t>(f->Data.size())});
    if (!NotifyLocals(note, f->ID)) return Drop(from, "receive queue full");
    Broadcast(Encode(*f), &from);
  } else if (auto* f = std::get_if<Wire::TData>(&frame)) {
    if (!owned(f->From)) return violation();
    TPlayerState* target = f->To == DPID_ALLPLAYERS ? nullptr : FindPlayer(f->To);
    if (f->To != DPID_ALLPLAYERS && !target) return;  // left meanwhile
    // To all players, local players get a copy and the other joined links the frame; to a remote
    // player on another link, only that link; to a player on the sender's own link, nothing, as
    // that client queued it itself. A local copy refused for a full queue drops the sender.
    bool delivered = true;
    if (!target) {
      for (auto& p : Players)
        if (p->Local) delivered = Deliver(*p, f->From, f->Payload) && delivered;
      Broadcast(Encode(*f), &from);
    } else if (target->Local) {
      delivered = Deliver(*target, f->From, std::move(f->Payload));
    } else if (target->Owner != &from) {
      SendTo(*target->Owner, Encode(*f));
    }
    if (!delivered) Drop(from, "receive queue full");
  } else {
    violation();
  }
}

void TNetSession::ClientFrame(TLinkState& from, Wire::TFrame& frame) {
  auto violation = [&] { Drop(from, std::string("unexpected ") + Wire::FrameName(frame) + " from the host"); };
  auto remote = [&](DPID id) {
    TPlayerState* p = FindPlayer(id);
    return p && !p->Local ? p : nullptr;
  };
  if (std::holds_alternative<Wire::TPing>(frame)) return;
  // Before joining, only an accept or a refusal is expected.
  if (State == TState::Joining) {
    if (auto* f = std::get_if<Wire::TJoinAccept>(&frame)) {
      std::vector<DPID> ids;
      for (auto& p : f->Players) {
        // The list is checked whole before anything is added, so a bad one changes nothing: an ID
        // of 0 or one given twice ends the join.
        if (p.ID == DPID_ALLPLAYERS || std::find(ids.begin(), ids.end(), p.ID) != ids.end()) return violation();
        ids.push_back(p.ID);
      }
      Desc = FromWire(f->Desc);
      for (auto& p : f->Players) AddPlayer(p.ID, std::move(p.Name), false, nullptr).Data = std::move(p.Data);
      from.Joined = true;
      State = TState::Joined;
      Changed.notify_all();
    } else if (auto* f = std::get_if<Wire::TJoinRefuse>(&frame)) {
      // A refusal that carries DP_OK is read as DPERR_GENERIC, so JoinAttempt never takes it for
      // success.
      JoinResult = f->Code == DP_OK ? DPERR_GENERIC : f->Code;
      State = TState::Idle;
      Changed.notify_all();
    } else {
      violation();
    }
    return;
  }
  if (auto* f = std::get_if<Wire::TPlayerAdded>(&frame)) {
    // The host holds no more players than this; a host announcing more
    // would grow the table without end.
    if (f->ID == DPID_ALLPLAYERS || FindPlayer(f->ID) || Players.size() >= Wire::MaxSessionPlayers)
      return violation();
    // A nonzero token answers a request of this client; 0 announces someone else's player, added
    // as remote.
    auto pending = f->Token ? PendingCreates.find(f->Token) : PendingCreates.end();
    if (f->Token && (pending == PendingCreates.end() || pending->second.Done)) {
      // The request timed out: give the player back.
      SendTo(from, Encode(Wire::TPlayerGone{f->ID}));
      return;
    }
    bool local = pending != PendingCreates.end();
    AddPlayer(f->ID, std::move(f->Name), local, nullptr);
    if (local) {
      pending->second = {true, DP_OK, f->ID};
      Changed.notify_all();
    }
    // A client cannot drop single links: a full queue here loses the session.
    if (!NotifyLocals(SystemMessage({DPSYS_CREATEPLAYERORGROUP, DPPLAYERTYPE_PLAYER, f->ID}), f->ID))
      LoseSession("receive queue full");
  } else if (auto* f = std::get_if<Wire::TPlayerRefused>(&frame)) {
    auto pending = PendingCreates.find(f->Token);
    if (pending != PendingCreates.end() && !pending->second.Done) {
      // As with a refused join, DP_OK from the host becomes a failure, here
      // DPERR_CANTCREATEPLAYER.
      pending->second = {true, f->Code == DP_OK ? DPERR_CANTCREATEPLAYER : f->Code, 0};
      Changed.notify_all();
    }
  } else if (auto* f = std::get_if<Wire::TPlayerGone>(&frame)) {
    // The host may remove or change only remote players, not this client's own.
    if (!remote(f->ID)) return violation();
    RemovePlayer(f->ID);
    if (!NotifyLocals(SystemMessage({DPSYS_DESTROYPLAYERORGROUP, DPPLAYERTYPE_PLAYER, f->ID}), f->ID))
      LoseSession("receive queue full");
  } else if (auto* f = std::get_if<Wire::TPlayerData>(&frame)) {
    TPlayerState* p = remote(f->ID);
    if (!p) return violation();
    p->Data = std::move(f->Data);
    auto note = SystemMessage({DPSYS_SETPLAYERORGROUPDATA, DPPLAYERTYPE_PLAYER, f->ID, static_cast<std::uint32_t>(p->Data.size())});
    if (!NotifyLocals(note, f->ID)) LoseSession("receive queue full");
  } else if (auto* f = std::get_if<Wire::TSessionDesc>(&frame)) {
    // The description is replaced whole; no password comes with it.
    Desc = FromWire(f->Desc);
  } else if (auto* f = std::get_if<Wire::TData>(&frame)) {
    if (!remote(f->From)) return violation();
    bool delivered = true;
    if (f->To == DPID_ALLPLAYERS) {
      for (auto& p : Players)
        if (p->Local) delivered = Deliver(*p, f->From, f->Payload) && delivered;
    } else if (TPlayerState* p = FindPlayer(f->To); p && p->Local) {
      delivered = Deliver(*p, f->From, std::move(f->Payload));
    }
    if (!delivered) LoseSession("receive queue full");
  } else if (std::holds_alternative<Wire::TSessionClosed>(frame)) {
    // Local players hear DPSYS_HOST before DPSYS_SESSIONLOST.
    LoseSession("the host closed the session", true);
  } else {
    violation();
  }
}

// ---- Heartbeat ----

void TNetSession::ArmHeartbeat() {
  // The timer rearms itself after each beat; a wait that ends with an error, as a cancelled one
  // does, ends the chain.
  HeartbeatTimer.expires_after(std::chrono::milliseconds(Settings.HeartbeatMs));
  HeartbeatTimer.async_wait([this](const std::error_code& ec) {
    if (ec) return;
    Heartbeat();
    ArmHeartbeat();
  });
}

void TNetSession::Heartbeat() {
  std::lock_guard lock(Mutex);
  if (Frozen) return;
  if (Links.empty()) return FlushConnectionLog(TClock::now());
  auto now = TClock::now();
  auto limit = std::chrono::milliseconds(Settings.SilenceTimeoutMs);
  auto deadline = std::chrono::milliseconds(Settings.JoinDeadlineMs);
  auto ping = Encode(Wire::TPing{});
  FlushConnectionLog(now);
  // With JoinDeadlineMs 5000, a host drops a link opened 6 s ago that has not joined. Any other
  // link silent past SilenceTimeoutMs is dropped and the rest are pinged; on a client that is the
  // host's link, and dropping it loses the session.
  for (auto& l : Links) {
    // Only the join request counts before joining: pings earn no time.
    if (State == TState::Hosting && !l->Joined && now - l->Opened > deadline)
      Drop(*l, "no join request from " + l->Link->PeerName() + " within " + std::to_string(Settings.JoinDeadlineMs) +
                   " ms");
    else if (now - l->LastHeard > limit)
      Drop(*l, "no sign of life from " + l->Link->PeerName() + " for " + std::to_string(Settings.SilenceTimeoutMs) + " ms");
    else
      SendTo(*l, ping);
  }
  Reap();
}

// ---- Helpers ----

TNetSession::TLinkState* TNetSession::FindLink(const TNetLink& link) {
  for (auto& l : Links)
    if (l->Link.get() == &link) return l.get();
  return nullptr;
}

TNetSession::TPlayerState* TNetSession::FindPlayer(DPID id) {
  for (auto& p : Players)
    if (p->ID == id) return p.get();
  return nullptr;
}

TNetSession::TPlayerState& TNetSession::AddPlayer(DPID id, std::string name, bool local, TLinkState* owner) {
  auto p = std::make_unique<TPlayerState>();
  p->ID = id;
  p->Name = std::move(name);
  p->Local = local;
  p->Owner = owner;
  // Players join in ID order; keep it when a late reply arrives out of turn.
  auto at = std::upper_bound(Players.begin(), Players.end(), id, [](DPID v, const auto& q) { return v < q->ID; });
  // Inserted after lower or equal IDs: with 0x00010001 and 0x00010003 present, 0x00010002 lands
  // between them. Returns the new player.
  return **Players.insert(at, std::move(p));
}

// Subtracts the player's waiting messages from the shared totals, so Deliver's limits count only
// what is still queued.
void TNetSession::RemovePlayer(DPID id) {
  std::erase_if(Players, [&](const auto& p) {
    if (p->ID != id) return false;
    for (const TQueued& m : p->Queue) QueuedBytes -= m.Data.size();
    QueuedMessages -= p->Queue.size();
    return true;
  });
}

// The player count is taken live, and no password goes out with the description.
Wire::TDesc TNetSession::WireDesc() const {
  Wire::TDesc w;
  w.Flags = Desc.dwFlags;
  w.Instance = Desc.guidInstance;
  w.Application = Desc.guidApplication;
  w.MaxPlayers = Desc.dwMaxPlayers;
  w.CurrentPlayers = static_cast<std::uint32_t>(Players.size());
  w.Name = Desc.lpszSessionName;
  w.User[0] = Desc.dwUser1;
  w.User[1] = Desc.dwUser2;
  w.User[2] = Desc.dwUser3;
  w.User[3] = Desc.dwUser4;
  return w;
}

// The byte and message limits are shared by all local players; force skips them for system
// messages that must arrive. With MaxQueuedBytes 1000 and 900 bytes waiting, a 150-byte message is
// refused unless forced. The shared sequence number lets Receive read the oldest message first.
bool TNetSession::Deliver(TPlayerState& to, DPID from, std::vector<std::uint8_t> data, bool force) {
  if (!force && (QueuedBytes + data.size() > Settings.MaxQueuedBytes || QueuedMessages >= Settings.MaxQueuedMessages))
    return false;
  QueuedBytes += data.size();
  ++QueuedMessages;
  to.Queue.push_back({NextSeq++, from, std::move(data)});
  return true;
}

// Tells every local player but the subject; it goes on after a refusal and returns false if any
// copy was refused.
bool TNetSession::NotifyLocals(const std::vector<std::uint8_t>& message, DPID except) {
  bool ok = true;
  for (auto& p : Players)
    if (p->Local && p->ID != except) ok = Deliver(*p, DPID_SYSMSG, message) && ok;
  return ok;
}

// Tap sees every frame sent. A link that refuses a frame, closed or with a full backlog, is marked
// to drop.
void TNetSession::SendTo(TLinkState& link, const TFrameBytes& frame) {
  if (Frozen || !link.DropReason.empty()) return;
  if (Settings.Tap) Settings.Tap(*frame);
  if (!link.Link->Send(frame)) Drop(link, "cannot keep up with " + link.Link->PeerName() + ": send backlog full");
}

// Only joined links: one still joining gets the whole state in its accept.
void TNetSession::Broadcast(const TFrameBytes& frame, const TLinkState* except) {
  for (auto& l : Links)
    if (l.get() != except && l->Joined) SendTo(*l, frame);
}

// The first reason wins. Removal waits for Reap, so loops over Links and references to a link stay
// valid while it is marked.
void TNetSession::Drop(TLinkState& link, std::string reason) {
  if (link.DropReason.empty()) link.DropReason = std::move(reason);
}

// Searches from the start each time, as handling one link can mark others: the TPlayerGone
// broadcast may overrun another link's backlog. On a client any drop loses the session, which
// closes and clears every link. On a host the link's players are collected first, since
// RemovePlayer erases from the table, then removed and announced to local players by forced
// message and to the joined links.
void TNetSession::Reap() {
  for (;;) {
    auto it = std::find_if(Links.begin(), Links.end(), [](const auto& l) { return !l->DropReason.empty(); });
    if (it == Links.end()) return;
    std::unique_ptr<TLinkState> link = std::move(*it);
    Links.erase(it);
    link->Link->Close();
    if (State != TState::Hosting) {
      LoseSession(link->DropReason);
      continue;
    }
    if (link->Joined)
      Log(link->DropReason);
    else
      LogConnection(link->DropReason);
    std::vector<DPID> gone;
    for (auto& p : Players)
      if (p->Owner == link.get()) gone.push_back(p->ID);
    for (DPID id : gone) {
      RemovePlayer(id);
      // The 5 must get through; a full queue is the reader's problem now.
      auto note = SystemMessage({DPSYS_DESTROYPLAYERORGROUP, DPPLAYERTYPE_PLAYER, id});
      for (auto& p : Players)
        if (p->Local) Deliver(*p, DPID_SYSMSG, note, true);
      Broadcast(Encode(Wire::TPlayerGone{id}), nullptr);
    }
  }
}

// Shared, so one encoding serves every link it is sent to.
TFrameBytes TNetSession::Encode(const Wire::TFrame& frame) const {
  return std::make_shared<const std::vector<std::uint8_t>>(Wire::EncodeFrame(frame));
}

void TNetSession::Log(const std::string& line) const {
  if (Settings.Log) Settings.Log(line);
}

// Rate-limits lines about connections that never joined: the window opens with its first line,
// MaxConnectionLogLinesPerSecond lines are logged and the rest counted. With a limit of 5, twelve
// drops in one window log five lines, then one line for the other 7 once the window is a second
// old.
void TNetSession::LogConnection(const std::string& line) {
  const auto now = TClock::now();
  FlushConnectionLog(now);
  if (ConnectionLinesInWindow == 0) ConnectionLogWindow = now;
  if (ConnectionLinesInWindow++ < Settings.MaxConnectionLogLinesPerSecond)
    Log(line);
  else
    ++ConnectionLinesSuppressed;
}

void TNetSession::FlushConnectionLog(TClock::time_point now) {
  // Runs from LogConnection and each heartbeat; does nothing until a window with lines is a second
  // old.
  if (ConnectionLinesInWindow == 0 || now - ConnectionLogWindow < std::chrono::seconds(1)) return;
  if (ConnectionLinesSuppressed)
    Log(std::to_string(ConnectionLinesSuppressed) + " more connections that never joined refused or dropped");
  ConnectionLinesInWindow = ConnectionLinesSuppressed = 0;
}

bool TNetSession::DoorFull() const {
  std::size_t pending = 0;
  for (const auto& l : Links) pending += !l->Joined;
  // Full when every connection is used or too many wait to join.
  return Links.size() >= Settings.MaxConnections || pending >= Settings.MaxPendingConnections;
}

// Takes Mutex itself and returns the links, kept alive by their shared pointers, for the caller to
// read with the lock released. Empty unless a host's door is full.
std::vector<std::shared_ptr<TNetLink>> TNetSession::PendingWhenFull() {
  std::lock_guard lock(Mutex);
  std::vector<std::shared_ptr<TNetLink>> pending;
  if (State != TState::Hosting || Frozen || !DoorFull()) return pending;
  for (const auto& l : Links)
    if (!l->Joined && l->DropReason.empty()) pending.push_back(l->Link);
  return pending;
}

// The earliest-opened link yet to join and not already marked; null when there is none.
TNetSession::TLinkState* TNetSession::OldestPending() {
  TLinkState* oldest = nullptr;
  for (auto& l : Links)
    if (!l->Joined && l->DropReason.empty() && (!oldest || l->Opened < oldest->Opened)) oldest = l.get();
  return oldest;
}

}  // namespace Plat
