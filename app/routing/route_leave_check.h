#pragma once

#include <QCoroTask>
#include <QtPlugin>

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
