/*
 * Carries session frames over TCP and enumeration over UDP, with every socket operation running on
 * the loop thread through Loop.Run or posted handlers. A link reads whatever has arrived without
 * blocking, feeds it to a frame reader that hands each payload to the endpoint, and sends frames
 * from a per-link queue capped at a backlog. The provider listens with a TCP acceptor on a port
 * the system picks plus a UDP socket on the enumeration port, and answers each query with the
 * acceptor's port. Clients broadcast a query and pass every reply to the endpoint. Connect blocks
 * until a link is made or the time-out passes.
 */
#include "engine/platform/net/net_tcp.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include "engine/platform/net/net_wire.h"

namespace Plat {

namespace {

using asio::ip::tcp;
using asio::ip::udp;

// BeginClose gives a link this long to finish a write in progress before Shut closes the socket
// anyway.
constexpr auto CloseGrace = std::chrono::seconds(2);  // for queued frames of a closing link
// At most this many queued frames go into one async_write; its completion pops exactly that many.
constexpr std::size_t MaxGather = 64;

// Posted handlers hold shared_from_this, so the link outlives its pending operations. Mutex guards
// the send queue and closing flags for callers on any thread, while Ended, Reader and Buffer are
// touched only on the loop thread.
class TTcpLink final : public TNetLink, public std::enable_shared_from_this<TTcpLink> {
 public:
  TTcpLink(tcp::socket socket, TNetEndpoint& endpoint, std::size_t maxBacklog)
      : Socket(std::move(socket)), Endpoint(endpoint), MaxBacklog(maxBacklog), CloseTimer(Socket.get_executor()) {
    std::error_code ec;
    // Disables Nagle's delay so small frames go out at once.
    Socket.set_option(tcp::no_delay(true), ec);
    // Reads never wait: the loop waits for the socket to become readable.
    Socket.non_blocking(true, ec);
    auto peer = Socket.remote_endpoint(ec);
    // The name is fixed at construction because remote_endpoint fails once the socket is closed.
    Name = ec ? std::string("a peer") : peer.address().to_string() + ":" + std::to_string(peer.port());
  }

  void Start() override {
    // Posting makes the first read happen on the loop thread, not in the caller.
    asio::post(Socket.get_executor(), [self = shared_from_this()] { self->ReadMore(); });
  }

  bool Send(const TFrameBytes& frame) override {
    std::lock_guard lock(Mutex);
    // Nothing is queued partially: with MaxBacklog 16 MiB and 16 MiB minus 100 bytes queued, a
    // 200-byte frame is refused with false and the queue is unchanged.
    if (Closing || OutBytes + frame->size() > MaxBacklog) return false;
    Out.push_back(frame);
    OutBytes += frame->size();
    // Only one write chain runs at a time; Writing stays true until WriteNext finds the queue
    // empty, so later Sends just append.
    if (!Writing) {
      Writing = true;
      asio::post(Socket.get_executor(), [self = shared_from_this()] { self->WriteNext(); });
    }
    return true;
  }

  void Close() override {
    std::lock_guard lock(Mutex);
    // Repeated Close calls post BeginClose only once.
    if (Closing) return;
    Closing = true;
    asio::post(Socket.get_executor(), [self = shared_from_this()] { self->BeginClose(); });
  }

  void WaitClosed(std::chrono::steady_clock::time_point deadline) override {
    std::unique_lock lock(Mutex);
    // Returns at the deadline even if the socket has not shut; the caller learns nothing either
    // way.
    ClosedChanged.wait_until(lock, deadline, [this] { return Shutdown; });
  }

  std::string PeerName() const override { return Name; }

  void TakeArrived() override {
    // Reads one buffer's worth now, skipping links that have ended or are closing.
    if (!Ended && !IsClosing()) ReadArrived();
  }

 private:
  // The bytes are taken only here, so that TakeArrived may read between two
  // waits without reordering them.
  void ReadMore() {
    if (Ended || IsClosing()) return;
    switch (ReadArrived()) {
      case TRead::Ended: return;
      // More may wait: after the other connections' turn.
      case TRead::Full: asio::post(Socket.get_executor(), [self = shared_from_this()] { self->ReadMore(); }); return;
      // Drained: whatever comes next wakes the wait.
      case TRead::Drained:
        Socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const std::error_code& ec) {
          // A wait that completes after the link ended or began closing does nothing; a wait error
          // ends the link with its message.
          if (self->Ended || self->IsClosing()) return;
          if (ec) return self->End(ec.message());
          self->ReadMore();
        });
        return;
    }
  }

  // Full means the read filled the buffer, so more may still be waiting.
  enum class TRead { Drained, Full, Ended };

  // One read of what has arrived, without waiting; its frames are delivered.
  TRead ReadArrived() {
    std::error_code ec;
    const std::size_t n = Socket.read_some(asio::buffer(Buffer), ec);
    // The socket is non-blocking, so these codes mean nothing has arrived yet rather than a
    // failure.
    if (ec == asio::error::would_block || ec == asio::error::try_again) return TRead::Drained;
    if (ec) {
      if (ec == asio::error::eof)
        End(Reader.InsideFrame() ? "connection closed inside a frame" : "connection closed");
      else
        End(ec.message());
      return TRead::Ended;
    }
    std::string error;
    // One read may yield several payloads, or none when a frame spans reads; delivery stops once
    // the link has ended.
    bool ok = Reader.Feed(std::span<const std::uint8_t>(Buffer.data(), n),
                          [this](std::span<const std::uint8_t> payload) {
                            if (!Ended) Endpoint.Received(*this, payload);
                          },
                          error);
    if (!ok) End("bad data: " + error);
    if (Ended) return TRead::Ended;
    // A read of all 16384 bytes may have left more behind; a shorter one means the socket is
    // drained for now.
    return n == Buffer.size() ? TRead::Full : TRead::Drained;
  }

  void WriteNext() {
    std::vector<asio::const_buffer> buffers;
    bool shut = false;
    {
      std::lock_guard lock(Mutex);
      // An empty queue ends the chain; if Close was requested, the link shuts here instead of
      // waiting out CloseGrace.
      if (Out.empty() || Ended) {
        Writing = false;
        shut = Closing && !Ended;
      } else {
        // The buffers point into frames still held in Out, which stay alive because they are
        // popped only after the write completes.
        for (std::size_t i = 0; i < Out.size() && i < MaxGather; ++i) buffers.push_back(asio::buffer(*Out[i]));
      }
    }
    if (buffers.empty()) {
      if (shut) Shut();
      return;
    }
    // count is captured so the completion removes exactly the frames it wrote, even if Send
    // appended more meanwhile.
    asio::async_write(Socket, buffers, [self = shared_from_this(), count = buffers.size()](const std::error_code& ec, std::size_t) {
      {
        std::lock_guard lock(self->Mutex);
        for (std::size_t i = 0; i < count; ++i) {
          // Written frames are removed even on error, which keeps OutBytes equal to the bytes left
          // in Out.
          self->OutBytes -= self->Out.front()->size();
          self->Out.pop_front();
        }
      }
      if (ec) {
        std::lock_guard lock(self->Mutex);
        self->Writing = false;
      }
      if (ec) return self->End(ec.message());
      self->WriteNext();
    });
  }

  // With no write in progress the link shuts at once; otherwise WriteNext shuts it when the queue
  // empties, or the timer does after CloseGrace.
  void BeginClose() {
    bool idle;
    {
      std::lock_guard lock(Mutex);
      idle = !Writing;
    }
    if (idle) return Shut();
    CloseTimer.expires_after(CloseGrace);
    CloseTimer.async_wait([self = shared_from_this()](const std::error_code& ec) {
      // The timer fails with a cancellation code when Shut has already run and cancelled it.
      if (!ec) self->Shut();
    });
  }

  bool IsClosing() {
    std::lock_guard lock(Mutex);
    return Closing;
  }

  // Closed on request: the session has already forgotten the link.
  void Shut() {
    // Ended is set before the socket closes so handlers that complete afterwards see it and stop.
    if (Ended) return;
    Ended = true;
    CloseTimer.cancel();
    std::error_code ec;
    Socket.shutdown(tcp::socket::shutdown_both, ec);
    Socket.close(ec);
    std::lock_guard lock(Mutex);
    Shutdown = true;
    ClosedChanged.notify_all();
  }

  // Closed by the peer or by an error: tell the session.
  void End(const std::string& reason) {
    if (Ended) return;
    // Closing is read before Shut so that only ends the session did not request are reported
    // through Closed.
    bool tell = !IsClosing();
    Shut();
    if (tell) Endpoint.Closed(*this, reason);
  }

  tcp::socket Socket;
  TNetEndpoint& Endpoint;
  const std::size_t MaxBacklog;
  asio::steady_timer CloseTimer;
  std::string Name;
  Wire::TFrameReader Reader;
  std::array<std::uint8_t, 16384> Buffer;
  bool Ended = false;  // loop thread only

  std::mutex Mutex;
  std::deque<TFrameBytes> Out;
  std::size_t OutBytes = 0;
  bool Writing = false;
  bool Closing = false;
  bool Shutdown = false;  // the socket is closed, what was queued sent or given up
  std::condition_variable ClosedChanged;
};

class TTcpProvider final : public TNetProvider {
 public:
  TTcpProvider(TNetLoop& loop, TNetEndpoint& endpoint, const TNetSettings& settings, const std::string& hostSpec)
      : Loop(loop), Endpoint(endpoint), Settings(settings), Acceptor(loop.Context()), Server(loop.Context()),
        Query(loop.Context()), RetryTimer(loop.Context()) {
    bool hasPort = false;
    // A spec is split at its last colon; without a port the enumeration port is used, and an
    // invalid spec makes Listen and StartQuery fail.
    ValidSpec = SplitHostPort(hostSpec, SpecHost, SpecPort, hasPort);
    if (!hasPort) SpecPort = settings.EnumPort;
  }

  bool Listen(std::string& error) override {
    if (!ValidSpec) return Fail(error, "bad host string");
    std::optional<asio::ip::address> bind = Resolve(SpecHost.empty() ? Settings.BindHost : SpecHost, error);
    if (!bind) return false;
    return Loop.Run([&] {
      std::error_code ec;
      Acceptor.open(bind->is_v6() ? tcp::v6() : tcp::v4(), ec);
      if (!ec) Acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
      // Port 0 lets the system choose the TCP port; enumerators learn it from the reply Answer
      // builds.
      if (!ec) Acceptor.bind(tcp::endpoint(*bind, 0), ec);
      if (!ec) Acceptor.listen(asio::socket_base::max_listen_connections, ec);
      if (!ec) Server.open(bind->is_v6() ? udp::v6() : udp::v4(), ec);
      if (!ec) Server.bind(udp::endpoint(*bind, SpecPort), ec);
      // Any failed step closes both sockets, so a half-opened server never stays behind.
      if (ec) {
        CloseServer();
        error = ec.message();
        return false;
      }
      AcceptNext();
      AnswerNext();
      return true;
    });
  }

  void StopListening() override {
    Loop.Run([this] { CloseServer(); });
  }

  std::uint16_t ListenPort() override {
    return Loop.Run([this] {
      std::error_code ec;
      auto ep = Server.local_endpoint(ec);
      // Yields 0 when the UDP server is not open.
      return ec ? std::uint16_t{0} : ep.port();
    });
  }

  bool StartQuery(std::span<const std::uint8_t> query, std::string& error) override {
    if (!ValidSpec) return Fail(error, "bad host string");
    std::optional<asio::ip::address> target = Resolve(SpecHost.empty() ? Settings.EnumHost : SpecHost, error);
    if (!target) return false;
    std::vector<std::uint8_t> bytes(query.begin(), query.end());
    return Loop.Run([&] {
      std::error_code ec;
      Query.open(target->is_v6() ? udp::v6() : udp::v4(), ec);
      // Broadcast is allowed so the default all-hosts enumeration address can be used.
      if (!ec) Query.set_option(asio::socket_base::broadcast(true), ec);
      if (!ec) Query.send_to(asio::buffer(bytes), udp::endpoint(*target, SpecPort), 0, ec);
      if (ec) {
        Query.close(ec);
        error = "cannot ask " + target->to_string() + ": " + ec.message();
        return false;
      }
      ReceiveReplies();
      return true;
    });
  }

  void StopQuery() override {
    Loop.Run([this] {
      std::error_code ec;
      Query.close(ec);
    });
  }

  std::shared_ptr<TNetLink> Connect(const TNetPeer& peer, std::uint32_t timeoutMs, const TFrameBytes& first,
                                    std::string& error) override {
    std::error_code ec;
    auto address = asio::ip::make_address(peer.Host, ec);
    if (ec) {
      error = "bad address " + peer.Host;
      return nullptr;
    }
    // The timer and connect handlers share the attempt; whichever runs first sets Done, so the
    // promise is set exactly once.
    struct TAttempt {
      explicit TAttempt(asio::io_context& io) : Socket(io), Timer(io) {}
      tcp::socket Socket;
      asio::steady_timer Timer;
      std::promise<std::error_code> Result;
      bool Done = false;
      std::shared_ptr<TTcpLink> Link;
    };
    auto attempt = std::make_shared<TAttempt>(Loop.Context());
    auto result = attempt->Result.get_future();
    Loop.Run([&] {
      attempt->Timer.expires_after(std::chrono::milliseconds(timeoutMs));
      attempt->Timer.async_wait([attempt](const std::error_code& e) {
        if (e || attempt->Done) return;
        attempt->Done = true;
        std::error_code ignored;
        // Closing the socket makes the pending connect complete, and its handler returns because
        // Done is already set.
        attempt->Socket.close(ignored);
        attempt->Result.set_value(asio::error::timed_out);
      });
      attempt->Socket.async_connect(tcp::endpoint(address, peer.Port), [this, attempt, first](const std::error_code& e) {
        if (attempt->Done) return;
        attempt->Done = true;
        attempt->Timer.cancel();
        if (!e) {
          attempt->Link = std::make_shared<TTcpLink>(std::move(attempt->Socket), Endpoint, Settings.MaxSendBacklogBytes);
          // The first frame is queued before the link is returned, so it goes out ahead of
          // anything the caller sends.
          attempt->Link->Send(first);
        }
        attempt->Result.set_value(e);
      });
    });
    // Blocks the calling thread until one of the two handlers sets the result.
    ec = result.get();
    if (ec) {
      error = ec.message();
      Loop.Run([&] { attempt->Socket.close(ec); });
      return nullptr;
    }
    return attempt->Link;
  }

 private:
  static bool Fail(std::string& error, const char* why) {
    error = why;
    return false;
  }

  // A literal address is parsed directly; otherwise a blocking IPv4 lookup on a private io_context
  // takes the first result.
  static std::optional<asio::ip::address> Resolve(const std::string& host, std::string& error) {
    std::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (!ec) return address;
    asio::io_context io;
    udp::resolver resolver(io);
    auto results = resolver.resolve(udp::v4(), host, "", ec);
    if (ec || results.empty()) {
      error = "unknown host " + host;
      return std::nullopt;
    }
    return results.begin()->endpoint().address();
  }

  void CloseServer() {
    std::error_code ec;
    Acceptor.close(ec);
    Server.close(ec);
    RetryTimer.cancel();
  }

  void AcceptNext() {
    Acceptor.async_accept([this](const std::error_code& ec, tcp::socket socket) {
      // A closed acceptor or an aborted accept ends the chain of accepts.
      if (ec == asio::error::operation_aborted || !Acceptor.is_open()) return;
      if (ec) {
        // Out of descriptors or similar: try again shortly instead of spinning.
        RetryTimer.expires_after(std::chrono::milliseconds(100));
        RetryTimer.async_wait([this](const std::error_code& e) {
          if (!e && Acceptor.is_open()) AcceptNext();
        });
        return;
      }
      // Each accepted socket becomes a link handed to the endpoint before the next accept is
      // armed.
      Endpoint.Accepted(std::make_shared<TTcpLink>(std::move(socket), Endpoint, Settings.MaxSendBacklogBytes));
      AcceptNext();
    });
  }

  void AnswerNext() {
    Server.async_receive_from(asio::buffer(Datagram), Sender, [this](const std::error_code& ec, std::size_t n) {
      if (ec == asio::error::operation_aborted || !Server.is_open()) return;
      if (!ec) {
        std::error_code e;
        auto reply = std::make_shared<std::vector<std::uint8_t>>(
            Endpoint.Answer(std::span<const std::uint8_t>(Datagram.data(), n), Acceptor.local_endpoint(e).port()));
        if (!reply->empty())
          Server.async_send_to(asio::buffer(*reply), Sender, [reply](const std::error_code&, std::size_t) {});
      }
      AnswerNext();
    });
  }

  void ReceiveReplies() {
    Query.async_receive_from(asio::buffer(Reply), Replier, [this](const std::error_code& ec, std::size_t n) {
      if (ec == asio::error::operation_aborted || !Query.is_open()) return;
      // Each reply is passed on with the address it came from, and the receive is re-armed until
      // StopQuery closes the socket.
      if (!ec) Endpoint.Found(std::span<const std::uint8_t>(Reply.data(), n), Replier.address().to_string());
      ReceiveReplies();
    });
  }

  TNetLoop& Loop;
  TNetEndpoint& Endpoint;
  const TNetSettings& Settings;
  bool ValidSpec = false;
  std::string SpecHost;
  std::uint16_t SpecPort = 0;
  tcp::acceptor Acceptor;
  udp::socket Server;
  udp::socket Query;
  asio::steady_timer RetryTimer;
  // One byte more than a datagram may hold, so an oversized one fails to decode.
  udp::endpoint Sender;
  std::array<std::uint8_t, Wire::MaxDatagramBytes + 1> Datagram;
  udp::endpoint Replier;
  std::array<std::uint8_t, Wire::MaxDatagramBytes + 1> Reply;
};

}  // namespace

bool SplitHostPort(const std::string& spec, std::string& host, std::uint16_t& port, bool& hasPort) {
  auto colon = spec.rfind(':');
  hasPort = colon != std::string::npos;
  host = hasPort ? spec.substr(0, colon) : spec;
  if (!hasPort) return true;
  std::string digits = spec.substr(colon + 1);
  // At most five digits keeps stoul from overflowing; the range check below then rejects values
  // such as 99999.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long v = std::stoul(digits);
  if (v > 65535) return false;
  port = static_cast<std::uint16_t>(v);
  return true;
}

std::unique_ptr<TNetProvider> MakeTcpProvider(TNetLoop& loop, TNetEndpoint& endpoint, const TNetSettings& settings,
                                              const std::string& hostSpec) {
  return std::make_unique<TTcpProvider>(loop, endpoint, settings, hostSpec);
}

}  // namespace Plat

