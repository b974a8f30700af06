#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// The written test: the image's upload targets (signed), the presigned PUT on this same port
// (not signed: the address is the permission) and the streamed answer (signed). The answer
// plays a script of event data; the switches below give the failures tests need.
void registerWrittenTestRoutes(LocalService &service);

struct WrittenTestRoutesState {
    struct Upload {
        QString ref;
        QString requestId;
        bool received = false;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    QList<Upload> uploads;

    // The upload init: refused with this business code and message when set.
    int initBusinessCode = 0;
    QString initMessage = QStringLiteral("insufficient points");
    // What the upload target names and how the PUT answers.
    QString uploadMethod = QStringLiteral("PUT");
    QJsonObject uploadHeaders{{QStringLiteral("x-amz-acl"), QStringLiteral("private")},
                              {QStringLiteral("x-amz-meta-source"), QStringLiteral("written-test")}};
    qint64 maxBytes = 8 * 1024 * 1024;
    int uploadStatus = 200;
    // How many upload items the init names (the client uses the first).
    int uploadItems = 1;

    // The answer's events, one data text each, in order. The default folds to "P\n\nC1C2".
    QList<QByteArray> answerEvents{R"({"process":"P"})", R"({"content":"C1"})", R"({"refresh":true,"content":"X"})",
                                   R"({"content":"C2"})", R"({"finish_reason":"stop"})"};
    // Pause between events, so a test can see the answer grow.
    int answerEventIntervalMs = 1;
};
WrittenTestRoutesState &writtenTestRoutesState(LocalService &service);
