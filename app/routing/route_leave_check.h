#pragma once

#include "utils/completion.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>
#include <QtPlugin>

#include <memory>

// A page's view model whose page holds work the user would lose if it went unasked: a
// navigation (a tab of the shell, a go elsewhere) asks it before taking the page off its
// stack, and does not happen when it answers false. The page's own leave (its back or close
// after its own check) pops it without asking again.
class RouteLeaveCheck {
public:
    virtual ~RouteLeaveCheck() = default;
    // Whether the page may go now; asking the user (and saving first) is the page's own
    // business. Called while the page is still on its stack.
    virtual QCoro::Task<bool> mayLeave() = 0;
};

Q_DECLARE_INTERFACE(RouteLeaveCheck, "com.brevant.kestrova.RouteLeaveCheck")

// The one question a page puts to the user for the navigations that ask it: a second
// navigation waits for the same answer, the first answer counts, and a page that goes with
// the question open answers "stay". The waiting navigations go on from the event loop, not
// inside the dialog's handler that answered.
class LeaveQuestion {
public:
    LeaveQuestion() = default;
    LeaveQuestion(const LeaveQuestion &) = delete;
    LeaveQuestion &operator=(const LeaveQuestion &) = delete;
    ~LeaveQuestion() { release(std::move(m_open)); }

    bool isOpen() const { return m_open != nullptr; }

    // Calls `open` (to show the question) only when no question is open yet. Touches nothing
    // of this after the wait, so the page may go meanwhile.
    template<typename Open>
    QCoro::Task<bool> ask(Open open)
    {
        std::shared_ptr<Pending> pending = m_open;
        if (!pending) {
            pending = m_open = std::make_shared<Pending>();
            open();
        }
        co_await *pending->answered;
        co_return pending->leave;
    }

    // Does nothing when no question is open.
    void answer(bool leave)
    {
        if (m_open)
            m_open->leave = leave;
        release(std::move(m_open));
    }

private:
    struct Pending {
        std::shared_ptr<Completion> answered = Completion::create();
        bool leave = false;
    };
    static void release(std::shared_ptr<Pending> pending)
    {
        if (pending)
            QTimer::singleShot(0, QCoreApplication::instance(), [pending] { pending->answered->complete(); });
    }

    std::shared_ptr<Pending> m_open;
};
