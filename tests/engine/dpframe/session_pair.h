// Two transports in one session, as two machines meet through the menu:
// the first hosts, the second finds the session and joins it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/dpframe/dpframe.h"
#include "tests/engine/dpframe/loopback_address.h"

namespace NetTest {

// On the loopback hub named `hub`, or on TCP at 127.0.0.1 with an ephemeral
// port. Callers check ::testing::Test::HasFatalFailure() afterwards.
inline void JoinPair(DPFrame::TDPFramework& first, DPFrame::TDPFramework& second, bool loopback,
                     const std::string& hub, const char* session, DPFrame::DPID* firstId, DPFrame::DPID* secondId) {
  if (loopback)
    first.InitializeConnection(LoopbackAddress(hub));
  else
    first.InitializeConnection(first.CreateTCPIPAddress("127.0.0.1:0"));
  first.HostSession(session, 0x2044, 8, 100, 0, 0, 0);
  first.CreatePlayer("A", firstId);
  if (loopback) {
    second.InitializeConnection(LoopbackAddress(hub));
  } else {
    const std::string target = "127.0.0.1:" + std::to_string(first.DirectPlay->EnumerationPort());
    second.InitializeConnection(second.CreateTCPIPAddress(target.c_str()));
  }
  for (int i = 0; i < 200 && second.Sessions.Count() == 0; ++i) second.EnumSessions(50);
  ASSERT_EQ(second.Sessions.Count(), 1);
  second.JoinSession(0);
  second.CreatePlayer("B", secondId);
}

}  // namespace NetTest
