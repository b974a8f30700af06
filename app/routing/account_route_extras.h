#pragma once

#include "ui/auth/view_models/sms_login_view_model.h"

#include <QMetaType>
#include <QPointer>
#include <QString>

// Typed objects the sign-in pages hand to a route when they navigate (see route_extras.h).

// What the code page of a narrow window is opened with: where the code went and the login
// screen's code sender, which the page shares.
struct LoginCodeRouteExtra {
    enum class Channel { phone, email };
    Channel channel = Channel::phone;
    QString address; // the full phone number or the e-mail address
    // After a forgotten password: signing in with the code leads on to the new password.
    bool passwordResetAfterSms = false;
    QPointer<SmsLoginViewModel> sms;
    bool operator==(const LoginCodeRouteExtra &) const = default;
};

// What the landing page hands to the login page: whether the agreement is already accepted.
struct LoginRouteExtra {
    bool agreementAccepted = true;
    bool operator==(const LoginRouteExtra &) const = default;
};

Q_DECLARE_METATYPE(LoginCodeRouteExtra)
Q_DECLARE_METATYPE(LoginRouteExtra)
