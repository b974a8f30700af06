/*
 * Declares the value types that carry one report as a tree: the root holds a hero, five lists and
 * a next step, and a capability section holds a list of its own items. Each type offers the same
 * set: a static reader, a writer, a text form, member-by-member equality and a hash. Data enters
 * through _reportFromJson, which judges the raw value and gives either a whole root or none, so a
 * caller of it never handles a half-read tree. Nodes own their children by value, so copying the
 * root copies a complete, independent report.
 */
#pragma once

#include "domain/models/jd_analysis/jd_analysis_report.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The first report layout on the wire. Reading is strict: a member of another JSON type, a
// list element of another type, or a missing "hero" or "next_step" object throws
// FormatException; _reportFromJson turns any such failure into no report.

struct JdAnalysisHeroApiModel {
    QString title;
    QString subtitle;
    static JdAnalysisHeroApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    // Defaulted equality compares the members in declaration order and takes in a newly added one
    // by itself. QString equality treats a null and an empty string as the same, so a
    // default-built value equals one whose texts were all read as "".
    bool operator==(const JdAnalysisHeroApiModel &) const = default;
};

struct JdAnalysisValidationPointApiModel {
    QString title;
    QString summary;
    QStringList evidence;
    static JdAnalysisValidationPointApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    // List members compare element by element in order: evidence {"a", "b"} differs from {"b",
    // "a"}.
    bool operator==(const JdAnalysisValidationPointApiModel &) const = default;
};

struct JdAnalysisCapabilityItemApiModel {
    QString name;
    QString signal;
    QString why;
    QStringList evidence;
    static JdAnalysisCapabilityItemApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const JdAnalysisCapabilityItemApiModel &) const = default;
};

struct JdAnalysisCapabilitySectionApiModel {
    QString title;
    QString summary;
    // The element type has to be complete here, because the defaulted comparison below compares
    // the items themselves; hence the item struct stands above the section.
    QList<JdAnalysisCapabilityItemApiModel> items;
    QStringList evidence;
    static JdAnalysisCapabilitySectionApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const JdAnalysisCapabilitySectionApiModel &) const = default;
};

struct JdAnalysisQuestionFamilyApiModel {
    // Plain text, not an enum: the type itself puts no limit on the values it can hold.
    QString priority;
    QString title;
    QString summary;
    QStringList possibleQuestions;
    QStringList evidence;
    QString goodSignal;
    QString riskSignal;
    static JdAnalysisQuestionFamilyApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const JdAnalysisQuestionFamilyApiModel &) const = default;
};

struct JdAnalysisPreparationCaseApiModel {
    QString title;
    QString why;
    QStringList proofPoints;
    QStringList evidence;
    static JdAnalysisPreparationCaseApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const JdAnalysisPreparationCaseApiModel &) const = default;
};

struct JdAnalysisLimitApiModel {
    QString title;
    QString description;
    static JdAnalysisLimitApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const JdAnalysisLimitApiModel &) const = default;
};

struct JdAnalysisNextStepApiModel {
    QString title;
    QString description;
    QString primaryAction;
    QString secondaryAction;
    static JdAnalysisNextStepApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const JdAnalysisNextStepApiModel &) const = default;
};

struct JdAnalysisReportApiModel {
    // Held by value, not as an optional, so a root cannot express a report without a hero; the
    // same goes for nextStep.
    JdAnalysisHeroApiModel hero;
    QList<JdAnalysisValidationPointApiModel> validationPoints;
    QList<JdAnalysisCapabilitySectionApiModel> capabilityMap;
    QList<JdAnalysisQuestionFamilyApiModel> questionFamilies;
    QList<JdAnalysisPreparationCaseApiModel> preparationCases;
    QList<JdAnalysisLimitApiModel> limits;
    JdAnalysisNextStepApiModel nextStep;
    static JdAnalysisReportApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const JdAnalysisReportApiModel &) const = default;
};

// Hashes have to agree with operator==: two equal values must hash alike, or lookups in QHash and
// QSet miss. Leaving a member out of a hash only costs collisions, while hashing something the
// equality ignores breaks lookups. The overloads sit in the same namespace as the structs because
// Qt finds them by argument-dependent lookup.
size_t qHash(const JdAnalysisHeroApiModel &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisValidationPointApiModel &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisCapabilityItemApiModel &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisCapabilitySectionApiModel &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisQuestionFamilyApiModel &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisPreparationCaseApiModel &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisLimitApiModel &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisNextStepApiModel &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisReportApiModel &v, size_t seed = 0) noexcept;

// The raw "report" value of an attempt detail read as the first layout: none when it is not
// an object, when it is a second-layout report, or when it does not read.
std::optional<JdAnalysisReportApiModel> _reportFromJson(const QJsonValue &raw);
