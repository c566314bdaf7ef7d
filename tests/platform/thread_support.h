#pragma once
// A cooperative thread whose body is a function, for the thread tests.
#include "platform/Thread.h"

#include <functional>
#include <utility>

class FnThread : public Thread {
public:
    explicit FnThread(std::function<void()> body) : body_(std::move(body)) {}
    ~FnThread() override { Kill(); }

protected:
    void RunEvent() override { body_(); }

private:
    std::function<void()> body_;
};

// Gives way to the other threads now (a wait whose condition holds at the second look).
inline void giveWay()
{
    bool looked = false;
    platform::waitUntil([&] { return std::exchange(looked, true); });
}
