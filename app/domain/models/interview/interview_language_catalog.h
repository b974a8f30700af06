#pragma once

#include "utils/app_exception.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct InterviewLanguageOption {
    QString code;
    QString label;
    QStringList translationTargets;       // sources only
    QString recommendedTranslationTarget; // sources only; "" for none
    bool operator==(const InterviewLanguageOption &) const = default;
};

// The languages of one node for one display locale. A catalog without sources is valid: the
// node offers no interview language.
struct InterviewLanguageCatalog {
    QString nodeId;
    QString defaultSource;
    QList<InterviewLanguageOption> sources;
    QList<InterviewLanguageOption> targets;

    std::optional<InterviewLanguageOption> source(const QString &code) const;
    bool allows(const QString &sourceCode, const std::optional<QString> &targetCode) const;
    QList<InterviewLanguageOption> targetsFor(const QString &sourceCode) const;

    // The built-in catalog for when nothing better is available: Chinese and English (US),
    // no translation.
    static InterviewLanguageCatalog fallback(const QString &locale, const QString &nodeId);

    bool operator==(const InterviewLanguageCatalog &) const = default;
};

// The reasons with which the service refuses a language route.
bool isInterviewLanguageRejectionReason(const QString &reason);

struct InterviewLanguageCatalogLoad {
    InterviewLanguageCatalog catalog;
    // Why a stored or built-in catalog was served; null when it came fresh from the service.
    std::shared_ptr<const AppException> failure;
};

// A load overtaken by a newer one for the same catalog, with nothing stored to fall back on.
class StaleInterviewLanguageCatalogException : public AppException {
public:
    QString toString() const override { return QStringLiteral("StaleInterviewLanguageCatalogException"); }
    KESTROVA_EXCEPTION_SHARE(StaleInterviewLanguageCatalogException)
};

// The service refused the chosen speech language or translation. Whatever the reason, the
// user reads one text, in the interface language of the moment it is shown.
class InterviewLanguageRejectedException : public AppException {
    Q_DECLARE_TR_FUNCTIONS(InterviewLanguageRejectedException)
public:
    explicit InterviewLanguageRejectedException(QString reason) : reason(std::move(reason)) {}
    QString toString() const override
    {
        return tr("The interview language or translation pair is no longer available. "
                  "Please check your language settings.");
    }
    KESTROVA_EXCEPTION_SHARE(InterviewLanguageRejectedException)
    QString reason;
};
