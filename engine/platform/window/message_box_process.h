// Message boxes shown by a helper process of the program's own. SDL shows a
// box from a child it forks and waits for, deaf to the program's signals;
// a program killed meanwhile left the box on the screen. The helper is
// forked once, while the program is one thread and SDL not started, so the
// box's toolkit never touches the program's display connection. The
// program waits for the box itself and closes it when asked to end, and
// the helper ends with the program however it ends, its box included.
#pragma once

#include <csignal>
#include <cstdint>
#include <mutex>
#include <string>

struct SDL_Window;

namespace Plat {

class TMessageBoxProcess {
 public:
  // Starts the helper; without it (a failed fork) no box is shown.
  TMessageBoxProcess();
  // Ends the helper and any box it shows.
  ~TMessageBoxProcess();
  TMessageBoxProcess(const TMessageBoxProcess&) = delete;
  TMessageBoxProcess& operator=(const TMessageBoxProcess&) = delete;

  // Shows a box (texts in UTF-8) over the window, when there is one, and
  // waits until the user closes it, or closes it, helper and all, as soon
  // as stop is set. False when no box could be shown.
  bool Show(const std::string& caption, const std::string& text, bool error, SDL_Window* owner,
            const volatile std::sig_atomic_t& stop);

 private:
  void End();

  int Pid = -1;
  int Socket = -1;
  std::mutex Lock;
};

}  // namespace Plat
