#pragma once

#include "domain/models/jd_analysis/jd_analysis_report_v2.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The second report layout on the wire. Reading is lenient: a value of another type becomes
// "" or an empty list, elements of another type are skipped, and entries without their key
// text are dropped. Every text is cleaned (_plain).

struct JdAnalysisRequirementApiModel {
    QString level;
    QString text;
    static JdAnalysisRequirementApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const JdAnalysisRequirementApiModel &) const = default;
};

struct JdAnalysisTopicQuestionApiModel {
    QString text;
    QString type;
    static JdAnalysisTopicQuestionApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const JdAnalysisTopicQuestionApiModel &) const = default;
};

struct JdAnalysisTopicApiModel {
    QString title;
    QString why;
    QList<JdAnalysisTopicQuestionApiModel> questions;
    QStringList preparePoints;
    QStringList evidence;
    static JdAnalysisTopicApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const JdAnalysisTopicApiModel &) const = default;
};

struct JdAnalysisReportV2ApiModel {
    QString jdTranscript;
    QString conclusion;
    QString roleName;
    QList<JdAnalysisRequirementApiModel> requirements;
    QList<JdAnalysisTopicApiModel> topics;
    QStringList knowledgeChecklist;
    QStringList askEmployer;
    static JdAnalysisReportV2ApiModel fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const JdAnalysisReportV2ApiModel &) const = default;
};

// The object's own "schema_version" is a JSON number equal to 2 (2 and 2.0 alike).
bool _isReportV2(const QJsonObject &object);
// The attempt detail's raw "report" value; undefined when it has none.
QJsonValue _readReport(const QJsonObject &detail);
// The raw "report" value read as the second layout; none when it is not one.
std::optional<JdAnalysisReportV2ApiModel> _reportV2FromJson(const QJsonValue &raw);
// Every backtick removed, then white space (Unicode's, and U+FEFF) trimmed at both ends.
QString _plain(const QString &text);
