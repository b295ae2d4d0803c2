#pragma once

// Runs the event loop in short slices until `done` holds or `ms` milliseconds have passed, so
// that job polls (80 ms timers) fire as they would in the running program.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace ostrevane::testing {

inline bool pump_until(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

}  // namespace ostrevane::testing
