/*
 * Keeps the agreement and hint flags of the landing page and turns its buttons into signals,
 * leaving navigation, the sheet and web pages to whoever listens. Acceptance starts out true, so
 * start leads straight to login until the box is cleared.
 */
#include "landing_view_model.h"

#include "routing/account_route_extras.h"

LandingViewModel::LandingViewModel(QString termsUrl, QString privacyUrl, QObject *parent)
    : QObject(parent), m_termsUrl(std::move(termsUrl)), m_privacyUrl(std::move(privacyUrl))
{
}

void LandingViewModel::setAgreement(bool accepted, bool wideView)
{
    // Only a tick in the wide view clears the hint; clearing the box never raises it, as that is
    // left to start.
    const bool hint = accepted && wideView ? false : m_hintShown;
    if (accepted == m_agreementAccepted && hint == m_hintShown)
        return;
    m_agreementAccepted = accepted;
    m_hintShown = hint;
    emit stateChanged();
}

void LandingViewModel::start(bool wideView)
{
    if (m_agreementAccepted) {
        openLogin();
        return;
    }
    if (!wideView) {
        emit agreementSheetRequested();
        return;
    }
    // Pressing start again with the hint already up emits nothing.
    if (!m_hintShown) {
        m_hintShown = true;
        emit stateChanged();
    }
}

void LandingViewModel::agreeInSheet()
{
    if (!m_agreementAccepted) {
        m_agreementAccepted = true;
        emit stateChanged();
    }
    openLogin();
}

void LandingViewModel::openTerms()
{
    emit webPageRequested(tr("Terms of Use"), m_termsUrl);
}

void LandingViewModel::openPrivacy()
{
    emit webPageRequested(tr("Privacy Policy"), m_privacyUrl);
}

QVariant LandingViewModel::loginExtra()
{
    return QVariant::fromValue(LoginRouteExtra{true});
}

void LandingViewModel::openLogin()
{
    emit pushRequested(QStringLiteral("/login"), loginExtra());
}
