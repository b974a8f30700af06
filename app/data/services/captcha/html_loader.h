#pragma once

#include "utils/result.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// Reads the captcha page. It is an asset of the app that talks to the captcha provider;
// a build whose service is the local stand-in takes the stand-in's test page instead, which
// speaks to the app the same way and needs no internet.
class HtmlLoader {
public:
    // The asset's place in the resources.
    static constexpr auto kCaptchaAsset = ":/assets/captcha.html";
    // Where the local stand-in serves its test page.
    static constexpr auto kStandInCaptchaPath = "/captcha/stand-in";
    // A page larger than this is not read on.
    static constexpr qint64 kMaxPageBytes = 512 * 1024;

    // Without a stand-in page the asset is read.
    HtmlLoader(QNetworkAccessManager *network, std::optional<QUrl> standInPage);
    virtual ~HtmlLoader() = default;

    // The page's text (UTF-8); Error when it cannot be read.
    virtual QCoro::Task<Result<QString>> loadCaptchaHtml();

private:
    QNetworkAccessManager *m_network;
    std::optional<QUrl> m_standInPage;
};
