// Sessions between transports of one process, on the loopback hub and on
// TCP/IP at 127.0.0.1: hosting, joining, replication, ordering, system
// messages, lost peers.
#include <atomic>

#include "tests/engine/dpframe/net_fixture.h"

namespace {

using namespace NetTest;
using DPFrame::DPID;

// Runs every test below once for each provider given to the instantiation at the end of the file,
// with GetParam() choosing the transport for host and clients alike.
class Session : public TNetFixture, public ::testing::WithParamInterface<TProvider> {};

TEST_P(Session, JoinListsTheSessionAndReplicatesPlayers) {
  auto host = Transport(GetParam());
  DPID h = HostWithPlayer(*host);
  auto client = Transport(GetParam(), host.get());
  ASSERT_NO_FATAL_FAILURE(Enumerate(*client));
  const DPFrame::DPSESSIONDESC2& s = *client->Sessions[0];
  EXPECT_EQ(s.lpszSessionName, "Test");
  EXPECT_EQ(s.dwFlags, 0x2044u);
  EXPECT_EQ(s.dwMaxPlayers, 8u);
  // One player only, the host's own: the client has only enumerated so far and has not joined.
  EXPECT_EQ(s.dwCurrentPlayers, 1u);
  EXPECT_EQ(s.dwUser1, 100u);
  EXPECT_EQ(s.dwUser2, 7u);
  EXPECT_EQ(s.dwUser3, 2u);
  EXPECT_EQ(s.lpszPassword, std::nullopt);

  client->JoinSession(0);
  EXPECT_EQ(client->IsHost, 0);
  DPID c = 0;
  client->CreatePlayer("Client", &c);
  // The test expects player IDs to be handed out in increasing order, so the joining client's
  // player gets a higher ID than the host's.
  EXPECT_GT(c, h);
  auto created = Next(*host, h);
  ASSERT_TRUE(created);
  // A sender of 0 marks a system message; the ordering test below tells system notices from player
  // messages the same way.
  EXPECT_EQ(created->From, 0u);
  EXPECT_EQ(created->Code(), Plat::DPSYS_CREATEPLAYERORGROUP);
  EXPECT_EQ(created->Word(2), c);

  // Both sides must list the same two players in the same order, the host's player first.
  for (auto* t : {host.get(), client.get()}) {
    t->EnumPlayers(0);
    ASSERT_EQ(t->Players.Count(), 2);
    EXPECT_EQ(t->Players[0]->ID, h);
    EXPECT_EQ(t->Players[0]->Name.ShortName, "Host");
    EXPECT_EQ(t->Players[1]->ID, c);
    EXPECT_EQ(t->Players[1]->Name.ShortName, "Client");
  }
  DPFrame::DPSESSIONDESC2 desc;
  client->GetSessionDesc(&desc);
  // The client's own copy of the description now counts the joined player, 1 + 1 = 2.
  EXPECT_EQ(desc.dwCurrentPlayers, 2u);
  EXPECT_EQ(desc.dwUser2, 7u);
}

TEST_P(Session, EachSendersMessagesAndDataChangesStayInOrder) {
  auto host = Transport(GetParam());
  DPID h = HostWithPlayer(*host);
  auto a = Transport(GetParam(), host.get());
  DPID pa = JoinWithPlayer(*a, "A");
  auto b = Transport(GetParam(), host.get());
  DPID pb = JoinWithPlayer(*b, "B");
  ASSERT_TRUE(NextSystem(*host, h, Plat::DPSYS_CREATEPLAYERORGROUP));
  ASSERT_TRUE(NextSystem(*host, h, Plat::DPSYS_CREATEPLAYERORGROUP));
  ASSERT_TRUE(NextSystem(*a, pa, Plat::DPSYS_CREATEPLAYERORGROUP));  // B's player

  // A: data, 100 messages, new data, 100 messages; the host sends between.
  const u8 first[8] = {1, 0, 0, 0, 0, 0, 0, 0}, second[8] = {2, 0, 0, 0, 1, 0, 0, 0};
  // The first data byte is 1 here and 2 in the second change, so the check at the notice can tell
  // which change is already readable.
  a->SetPlayerData(pa, first, 8, Plat::DPSET_GUARANTEED);
  for (u32 i = 0; i < 100; ++i) a->Send(pa, 0, Plat::DPSEND_GUARANTEED, Payload(1, i).data(), 68);
  a->SetPlayerData(pa, second, 8, Plat::DPSET_GUARANTEED);
  for (u32 i = 100; i < 200; ++i) a->Send(pa, 0, Plat::DPSEND_GUARANTEED, Payload(1, i).data(), 68);
  for (u32 i = 0; i < 50; ++i) host->Send(h, 0, Plat::DPSEND_GUARANTEED, Payload(2, i).data(), 68);

  // The host and B, through the host's relay, see A's stream alike.
  for (auto [t, me] : {std::pair{host.get(), h}, std::pair{b.get(), pb}}) {
    u32 nextFromA = 0, nextFromHost = 0, dataChanges = 0;
    // The host never receives its own 50 messages, so only B also waits for them; the host's loop
    // ends after A's 200.
    while (nextFromA < 200 || (t != host.get() && nextFromHost < 50)) {
      auto m = Next(*t, me);
      ASSERT_TRUE(m) << "stalled after " << nextFromA << " messages of A";
      if (m->From == 0) {
        ASSERT_EQ(m->Code(), Plat::DPSYS_SETPLAYERORGROUPDATA);
        ASSERT_EQ(m->Word(2), pa);
        // The first notice must come before any of A's messages (0 * 100 = 0) and the second
        // exactly after 100 of them, matching where A set the data between its sends.
        EXPECT_EQ(nextFromA, dataChanges * 100) << "the data change keeps its place among A's messages";
        std::vector<u8> data;
        t->GetPlayerData(pa, data, 0);
        ASSERT_EQ(data.size(), 8u);
        // At least, not equal: when the first notice is read the second change may already be
        // stored, so data[0] can be 1 or 2 then.
        EXPECT_GE(data[0], dataChanges + 1) << "the announced data (or a later one) is readable once the notice is";
        ++dataChanges;
      } else if (m->From == pa) {
        ASSERT_EQ(m->Data, Payload(1, nextFromA));
        ++nextFromA;
      } else {
        ASSERT_EQ(m->From, h);
        ASSERT_EQ(m->Data, Payload(2, nextFromHost));
        ++nextFromHost;
      }
    }
    EXPECT_EQ(dataChanges, 2u);
  }
  // A got the host's messages and nothing of its own.
  for (u32 i = 0; i < 50; ++i) {
    auto m = Next(*a, pa);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->From, h);
    ASSERT_EQ(m->Data, Payload(2, i));
  }
  DPID from = 0;
  std::vector<u8> rest;
  // After the host's 50 messages A's queue is empty: none of A's own 200 messages were relayed
  // back to it.
  EXPECT_FALSE(a->Receive(&from, pa, Plat::DPRECEIVE_TOPLAYER, rest));
}

TEST_P(Session, SendWorksFromSeveralThreadsAtOnce) {
  auto host = Transport(GetParam());
  DPID h = HostWithPlayer(*host);
  auto client = Transport(GetParam(), host.get());
  DPID c = JoinWithPlayer(*client, "C");
  ASSERT_TRUE(NextSystem(*host, h, Plat::DPSYS_CREATEPLAYERORGROUP));
  // 4 * 250 = 1000 messages. Threads interleave, so order is checked per thread only, reading
  // Payload(t, i) back as Word(0) = t and Word(1) = i.
  constexpr u32 Threads = 4, PerThread = 250;
  std::vector<std::thread> senders;
  for (u32 t = 0; t < Threads; ++t)
    senders.emplace_back([&, t] {
      for (u32 i = 0; i < PerThread; ++i) client->Send(c, 0, 1, Payload(t, i).data(), 68);
    });
  // The host reads while the senders still send.
  u32 next[Threads] = {};
  for (u32 n = 0; n < Threads * PerThread; ++n) {
    auto m = Next(*host, h);
    ASSERT_TRUE(m);
    u32 t = m->Word(0);
    ASSERT_LT(t, Threads);
    ASSERT_EQ(m->Word(1), next[t]++) << "thread " << t;
  }
  // Joined only after all messages are read, so the host reads while the senders are still
  // sending.
  for (auto& s : senders) s.join();
}

TEST_P(Session, HostPublishesItsDescriptionAndClosedOrFullSessionsRefuseJoins) {
  auto host = Transport(GetParam());
  HostWithPlayer(*host, 3);
  auto client = Transport(GetParam(), host.get());
  JoinWithPlayer(*client, "C");

  DPFrame::DPSESSIONDESC2 desc;
  client->GetSessionDesc(&desc);
  // Only the host may change the session description; a client's attempt throws.
  EXPECT_THROW(client->SetSessionDesc(&desc), DPFrame::EDirectPlayError);
  host->GetSessionDesc(&desc);
  // 0x2044 | 0x21 gives 0x2065, the value the client's copy and a late enumeration must both show.
  desc.dwFlags |= 0x21;  // the game has started
  host->SetSessionDesc(&desc);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
  // The change reaches the client asynchronously, so its copy is polled until it matches or WaitMs
  // runs out.
  while (desc.dwFlags != 0x2065 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    client->GetSessionDesc(&desc);
  }
  EXPECT_EQ(desc.dwFlags, 0x2065u);

  auto late = Transport(GetParam(), host.get());
  ASSERT_NO_FATAL_FAILURE(Enumerate(*late)) << "listed, but not joinable";
  EXPECT_EQ(late->Sessions[0]->dwFlags, 0x2065u);
  try {
    late->JoinSession(0);
    FAIL() << "joined a closed session";
  } catch (const DPFrame::EDirectPlayError& e) {
    EXPECT_STREQ(e.what(), "DPERR_NONEWPLAYERS");
  }

  // Open again, but full: 2 of 2 players.
  desc.dwFlags = 0x2044;
  // The host's player and C already make two, so a maximum of 2 leaves no room for the late
  // transport.
  desc.dwMaxPlayers = 2;
  host->SetSessionDesc(&desc);
  ASSERT_NO_FATAL_FAILURE(Enumerate(*late));
  EXPECT_EQ(late->Sessions[0]->dwCurrentPlayers, 2u);
  EXPECT_EQ(late->Sessions[0]->dwMaxPlayers, 2u);
  EXPECT_THROW(late->JoinSession(0), DPFrame::EDirectPlayError);
}

TEST_P(Session, LeavingPlayersAndAClosingHostBecomeSystemMessages) {
  auto host = Transport(GetParam());
  DPID h = HostWithPlayer(*host);
  auto a = Transport(GetParam(), host.get());
  DPID pa = JoinWithPlayer(*a, "A");
  auto b = Transport(GetParam(), host.get());
  DPID pb = JoinWithPlayer(*b, "B");

  // B leaves in an orderly way; both the host and A, through the host, must hear that pb is gone.
  b->DestroyPlayer(pb);
  b->CloseSession();
  auto gone = NextSystem(*host, h, Plat::DPSYS_DESTROYPLAYERORGROUP);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->Word(2), pb);
  gone = NextSystem(*a, pa, Plat::DPSYS_DESTROYPLAYERORGROUP);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->Word(2), pb);

  // The host closes and goes at once, as a program that ends: its clients
  // hear that the host left, then that the session is lost.
  host->CloseSession();
  // Destroyed at once after closing, leaving no time for anything beyond what CloseSession itself
  // sent.
  host.reset();
  // The order matters: first the notice that the host left, then the lost session.
  ASSERT_TRUE(NextSystem(*a, pa, Plat::DPSYS_HOST));
  ASSERT_TRUE(NextSystem(*a, pa, Plat::DPSYS_SESSIONLOST));
  try {
    a->Send(pa, 0, 1, Payload(0, 0).data(), 68);
    FAIL() << "sent into a lost session";
  } catch (const DPFrame::EDirectPlayError& e) {
    EXPECT_STREQ(e.what(), "DPERR_SESSIONLOST");
  }
  // Closing and destroying after the loss is quiet; the transport can host again.
  a->DestroyPlayer(pa);
  a->CloseSession();
  a->HostSession("Again", 0x2044, 8, 100, 7, 2, 0);
  a->CloseSession();
}

TEST_P(Session, ASilentPeerIsDroppedWithinTheTimeOut) {
  // Twenty heartbeats: long enough that a busy machine does not drop the
  // peers that still talk.
  constexpr u32 Silence = 1000;
  // Set before the transports are created, so that host and clients run with the shorter time-out.
  Plat::NetSettings().SilenceTimeoutMs = Silence;
  auto host = Transport(GetParam());
  DPID h = HostWithPlayer(*host);
  auto quiet = Transport(GetParam(), host.get());
  DPID pq = JoinWithPlayer(*quiet, "Quiet");
  auto other = Transport(GetParam(), host.get());
  DPID po = JoinWithPlayer(*other, "Other");
  ASSERT_TRUE(NextSystem(*host, h, Plat::DPSYS_CREATEPLAYERORGROUP));

  auto start = std::chrono::steady_clock::now();
  // The frozen transport stops talking while its session stays open, so only the silence time-out
  // can remove its player.
  quiet->DirectPlay->Freeze();
  auto gone = NextSystem(*host, h, Plat::DPSYS_DESTROYPLAYERORGROUP);
  auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->Word(2), pq);
  // With Silence at 1000 the bound is 4000 ms from the freeze to the notice.
  EXPECT_LE(waited, std::chrono::milliseconds(Silence + 3000)) << "the time-out, with room for a busy machine";
  EXPECT_TRUE(Logged("no sign of life"));
  // The remaining client hears of the dropped player as well, through the host.
  gone = NextSystem(*other, po, Plat::DPSYS_DESTROYPLAYERORGROUP);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->Word(2), pq);

  // A host that goes silent is a lost session for its clients.
  host->DirectPlay->Freeze();
  // Freezing the host is silence from the other side: the client must give up on the session.
  EXPECT_TRUE(NextSystem(*other, po, Plat::DPSYS_SESSIONLOST));
}

TEST_P(Session, ATransportDeletedWithASessionOpenIsALeavingPeer) {
  auto host = Transport(GetParam());
  DPID h = HostWithPlayer(*host);
  auto client = Transport(GetParam(), host.get());
  DPID c = JoinWithPlayer(*client, "C");
  // Destroyed without DestroyPlayer or CloseSession; the host must still report the client's
  // player as gone.
  client.reset();
  auto gone = NextSystem(*host, h, Plat::DPSYS_DESTROYPLAYERORGROUP);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->Word(2), c);
}

// ProviderName gives each instantiation a readable name for its provider.
INSTANTIATE_TEST_SUITE_P(Providers, Session, ::testing::Values(TProvider::Loopback, TProvider::Tcp), ProviderName);

}  // namespace
