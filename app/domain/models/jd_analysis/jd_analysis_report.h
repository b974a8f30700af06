/*
 * Value types form a tree with JdAnalysisReport at the root: a hero and a next step held directly,
 * and lists of sections between them. Every type compares by value through a defaulted operator==,
 * and the free qHash overloads at the end let the same types serve as keys in Qt's hash
 * containers. Equal values must hash alike, so a hash may use only what equality compares.
 */
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

// The first layout of a JD analysis report. Texts are kept exactly as the service wrote them;
// lists keep the service's order.

struct JdAnalysisHero {
    // A null and an empty QString compare equal, so equality does not tell a text never set from
    // an empty one.
    QString title;
    QString subtitle;
    bool operator==(const JdAnalysisHero &) const = default;
    QString toString() const;
};

struct JdAnalysisValidationPoint {
    QString title;
    QString summary;
    QStringList evidence;
    bool operator==(const JdAnalysisValidationPoint &) const = default;
    QString toString() const;
};

struct JdAnalysisCapabilityItem {
    QString name;
    QString signal;
    QString why;
    QStringList evidence;
    bool operator==(const JdAnalysisCapabilityItem &) const = default;
    QString toString() const;
};

struct JdAnalysisCapabilitySection {
    QString title;
    QString summary;
    // Items carry evidence of their own, separate from the section's list below.
    QList<JdAnalysisCapabilityItem> items;
    QStringList evidence;
    bool operator==(const JdAnalysisCapabilitySection &) const = default;
    QString toString() const;
};

struct JdAnalysisQuestionFamily {
    // Kept as text, so any value fits; the order of families comes from their list, not from this
    // field.
    QString priority;
    QString title;
    QString summary;
    QStringList possibleQuestions;
    QStringList evidence;
    QString goodSignal;
    QString riskSignal;
    bool operator==(const JdAnalysisQuestionFamily &) const = default;
    QString toString() const;
};

struct JdAnalysisPreparationCase {
    QString title;
    QString why;
    QStringList proofPoints;
    QStringList evidence;
    bool operator==(const JdAnalysisPreparationCase &) const = default;
    QString toString() const;
};

struct JdAnalysisLimit {
    QString title;
    QString description;
    bool operator==(const JdAnalysisLimit &) const = default;
    QString toString() const;
};

struct JdAnalysisNextStep {
    QString title;
    QString description;
    QString primaryAction;
    QString secondaryAction;
    bool operator==(const JdAnalysisNextStep &) const = default;
    QString toString() const;
};

struct JdAnalysisReport {
    // Held by value, so a hero is always there; one that was not filled in shows only as empty
    // texts.
    JdAnalysisHero hero;
    QList<JdAnalysisValidationPoint> validationPoints;
    // A list and not a keyed map: titles may repeat, and the order counts in equality.
    QList<JdAnalysisCapabilitySection> capabilityMap;
    QList<JdAnalysisQuestionFamily> questionFamilies;
    QList<JdAnalysisPreparationCase> preparationCases;
    QList<JdAnalysisLimit> limits;
    JdAnalysisNextStep nextStep;
    bool operator==(const JdAnalysisReport &) const = default;
    QString toString() const;
};

// The seed's default is given only in these declarations, because C++ does not let the definitions
// repeat it.
size_t qHash(const JdAnalysisHero &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisValidationPoint &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisCapabilityItem &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisCapabilitySection &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisQuestionFamily &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisPreparationCase &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisLimit &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisNextStep &v, size_t seed = 0) noexcept;
// Relies on the overloads above for its parts, so a new nested type needs a qHash too.
size_t qHash(const JdAnalysisReport &v, size_t seed = 0) noexcept;
