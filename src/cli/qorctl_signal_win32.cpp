// The console's events that end qorctl cleanly on Windows, as the signals do on Linux:
// Ctrl+C and Ctrl+Break count as SIGINT, closing the console window, logging off and
// shutting down as SIGHUP. Windows ends the program when the handler of a close
// returns, so that handler waits (a few seconds at most) until the command has ended
// cleanly. A second Ctrl+C ends the program at once.
#include "qorctl_signal.h"

#include <atomic>

#include <windows.h>

namespace qor::cli {

namespace {

std::atomic<int> Caught{0};
HANDLE Ended = nullptr; // set when the outermost guard goes
int Depth = 0;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const bool close =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  int none = 0;
  if (!Caught.compare_exchange_strong(none, close ? SIGHUP : SIGINT))
    return FALSE; // a second event: the default action, at once
  if (close && Ended)
    ::WaitForSingleObject(Ended, 4500);
  return TRUE;
}

} // namespace

TStopSignalGuard::TStopSignalGuard(bool on) : FOn(on) {
  if (!FOn || Depth++ > 0)
    return;
  Caught.store(0);
  Ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

TStopSignalGuard::~TStopSignalGuard() {
  if (!FOn || --Depth > 0)
    return;
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  if (Ended) {
    ::SetEvent(Ended);
    ::CloseHandle(Ended);
    Ended = nullptr;
  }
}

int CaughtStopSignal() {
  return Caught.load();
}

} // namespace qor::cli
