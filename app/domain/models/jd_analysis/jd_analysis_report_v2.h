#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

// The second layout of a JD analysis report. Its reader has already cleaned every text and
// dropped empty entries; nothing here cleans again.

struct JdAnalysisRequirement {
    // One fixed level (the service's word for "bonus") marks an optional requirement; any other
    // level, the empty one included, a required one.
    QString level;
    QString text;
    bool operator==(const JdAnalysisRequirement &) const = default;
    QString toString() const;
    bool isBonus() const;
};

struct JdAnalysisTopicQuestion {
    QString text;
    QString type;
    bool operator==(const JdAnalysisTopicQuestion &) const = default;
    QString toString() const;
};

struct JdAnalysisTopic {
    QString title;
    QString why;
    QList<JdAnalysisTopicQuestion> questions;
    QStringList preparePoints;
    QStringList evidence;
    bool operator==(const JdAnalysisTopic &) const = default;
    QString toString() const;
};

struct JdAnalysisReportV2 {
    QString jdTranscript;
    QString conclusion;
    QString roleName;
    QList<JdAnalysisRequirement> requirements;
    QList<JdAnalysisTopic> topics;
    QStringList knowledgeChecklist;
    QStringList askEmployer;

    static constexpr int kConclusionTitleCodePoints = 30;

    // The short title of the report: the role name, else the first topic's title, else the
    // first 30 code points of the conclusion.
    QString displayTitle() const;

    bool operator==(const JdAnalysisReportV2 &) const = default;
    QString toString() const;
};

size_t qHash(const JdAnalysisRequirement &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisTopicQuestion &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisTopic &v, size_t seed = 0) noexcept;
size_t qHash(const JdAnalysisReportV2 &v, size_t seed = 0) noexcept;
