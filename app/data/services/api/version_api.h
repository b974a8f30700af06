#pragma once

#include "data/services/api/model/version_api_models.h"
#include "utils/result.h"

#include <QCoroTask>
#include <QUrl>

class QNetworkAccessManager;

// The version-notice document at the root of the version host: a plain GET, no service
// headers, no envelope.
class VersionApi {
public:
    virtual ~VersionApi() = default;
    virtual QCoro::Task<Result<VersionActivityInfoResponseApiModel>> getVersionAndActivityInfo() = 0;
};

class VersionApiImpl : public VersionApi {
public:
    // A reply that sends nothing for this long fails; the document is small.
    static constexpr int kTransferLimitMs = 30'000;
    static constexpr qsizetype kMaxBodyBytes = 1024 * 1024;

    // The version host's address (a build setting); the document is its root.
    VersionApiImpl(QNetworkAccessManager *network, QUrl host);
    QCoro::Task<Result<VersionActivityInfoResponseApiModel>> getVersionAndActivityInfo() override;

    // The body as text in the charset its Content-Type names; UTF-8 when it names none.
    static QString decodeBody(const QByteArray &body, const QByteArray &contentType);

private:
    QNetworkAccessManager *m_network;
    QUrl m_host;
};
