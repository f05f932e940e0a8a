#include "Wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <limits>

namespace platform {
namespace {

WaitMaker& maker()
{
    static WaitMaker m;
    return m;
}

// Without a window side nothing can take the user's input meanwhile: it stays in the system's
// queue and comes, in place, once the wait is over.
class PlainWait final : public Wait {
public:
    bool waitUntil(const std::function<bool()>& done, QDeadlineTimer deadline) override
    {
        while (!quitting() && !done() && !deadline.hasExpired()) {
            QTimer clock;
            clock.setSingleShot(true);
            QObject::connect(&clock, &QTimer::timeout, &m_loop, &QEventLoop::quit);
            if (!deadline.isForever())
                clock.start(int(qMin<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max())));
            // After the program's quit() every exec() answers -1 at once.
            if (m_loop.exec(QEventLoop::ExcludeUserInputEvents) < 0)
                noteQuitting();
        }
        return !quitting();
    }
    bool turn() override
    {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return !quitting();
    }
    void wake() override { m_loop.quit(); }

private:
    QEventLoop m_loop;
};

} // namespace

std::unique_ptr<Wait> beginWait(const WaitSpec& spec)
{
    if (maker())
        return maker()(spec);
    return std::make_unique<PlainWait>();
}

void setWaitMaker(WaitMaker m)
{
    maker() = std::move(m);
}

} // namespace platform
