#include "engine/platform/window/message_box_process.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Plat {

namespace {

// A request: the error flag, the owner's X window, the sizes of the two
// texts, then the texts. The answer: one byte, 1 when the box was shown.
constexpr std::size_t RequestHead = 1 + 8 + 4 + 4;
// Longer texts are cut: no box shows more.
constexpr std::uint32_t MaxText = 64 * 1024;

bool ReadAll(int socket, void* buffer, std::size_t size) {
  auto* at = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t n = read(socket, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Without SIGPIPE: a helper that is gone is an answer, not the program's end.
bool SendAll(int socket, const void* buffer, std::size_t size) {
  const auto* at = static_cast<const char*>(buffer);
  while (size > 0) {
    const ssize_t n = send(socket, at, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The helper's group: the helper and whatever SDL started for its box.
extern "C" void EndBoxGroup(int) { kill(0, SIGKILL); }

// In the helper: a box over the program's window, so that it stays in
// front of it and centred on it. The helper's own display connection is
// closed again afterwards: it holds nothing of the window between boxes.
bool ShowInHelper(const std::string& caption, const std::string& text, bool error, std::uint64_t owner) {
  SDL_Window* parent = nullptr;
  if (owner != 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
    parent = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(owner)));
  const bool shown = SDL_ShowSimpleMessageBox(error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION,
                                              caption.c_str(), text.c_str(), parent) == 0;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return shown;
}

[[noreturn]] void Serve(int socket, pid_t program) {
  setpgid(0, 0);
  // SDL keeps its hands off the signals below.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  std::signal(SIGTERM, EndBoxGroup);
  std::signal(SIGINT, SIG_IGN);
  // The program's end, however it comes, ends the helper's group.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != program) EndBoxGroup(0);
  for (;;) {
    unsigned char head[RequestHead];
    if (!ReadAll(socket, head, sizeof head)) _exit(0);
    std::uint64_t owner;
    std::uint32_t sizes[2];
    std::memcpy(&owner, head + 1, sizeof owner);
    std::memcpy(sizes, head + 9, sizeof sizes);
    if (sizes[0] > MaxText || sizes[1] > MaxText) _exit(0);
    std::string caption(sizes[0], '\0'), text(sizes[1], '\0');
    if (!ReadAll(socket, caption.data(), caption.size()) || !ReadAll(socket, text.data(), text.size())) _exit(0);
    const unsigned char shown = ShowInHelper(caption, text, head[0] != 0, owner) ? 1 : 0;
    if (!SendAll(socket, &shown, 1)) _exit(0);
  }
}

std::uint64_t XWindowOf(SDL_Window* window) {
  if (!window) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<std::uint64_t>(info.info.x11.window);
}

}  // namespace

TMessageBoxProcess::TMessageBoxProcess() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  const pid_t program = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    close(pair[0]);
    Serve(pair[1], program);
  }
  close(pair[1]);
  if (pid < 0) {
    close(pair[0]);
    return;
  }
  // The helper does the same; whichever comes first makes the group.
  setpgid(pid, pid);
  Pid = pid;
  Socket = pair[0];
}

TMessageBoxProcess::~TMessageBoxProcess() { End(); }

void TMessageBoxProcess::End() {
  if (Pid < 0) return;
  kill(-Pid, SIGKILL);
  kill(Pid, SIGKILL);
  while (waitpid(Pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  close(Socket);
  Pid = Socket = -1;
}

bool TMessageBoxProcess::Show(const std::string& caption, const std::string& text, bool error, SDL_Window* owner,
                              const volatile std::sig_atomic_t& stop) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Pid < 0 || stop) return false;
  const std::string shownCaption = caption.substr(0, MaxText), shownText = text.substr(0, MaxText);
  unsigned char head[RequestHead];
  head[0] = error ? 1 : 0;
  const std::uint64_t x = XWindowOf(owner);
  const std::uint32_t sizes[2] = {static_cast<std::uint32_t>(shownCaption.size()),
                                  static_cast<std::uint32_t>(shownText.size())};
  std::memcpy(head + 1, &x, sizeof x);
  std::memcpy(head + 9, sizes, sizeof sizes);
  if (!SendAll(Socket, head, sizeof head) || !SendAll(Socket, shownCaption.data(), shownCaption.size()) ||
      !SendAll(Socket, shownText.data(), shownText.size())) {
    End();
    return false;
  }
  for (;;) {
    // The program is asked to end: the box goes with the helper.
    if (stop) {
      End();
      return true;
    }
    pollfd answer{Socket, POLLIN, 0};
    const int ready = poll(&answer, 1, 100);
    if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
    unsigned char shown = 0;
    if (ready > 0 && ReadAll(Socket, &shown, 1)) return shown != 0;
    End();
    return false;
  }
}

}  // namespace Plat
