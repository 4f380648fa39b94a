// What the benches of the windows share: waiting in the event loop as the program
// does, sleeping while nothing happens.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

namespace qor::bench {

// Runs the event loop until `done` holds or `ms` have passed; whether `done` holds.
inline bool RunUntil(const std::function<bool()>& done, int ms) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done())
      loop.quit();
  });
  check.start(10);
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  if (!done())
    loop.exec();
  return done();
}

} // namespace qor::bench
