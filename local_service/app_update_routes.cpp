/*
 * Answers the update check, an appcast feed with its downloads, and a version notice at the root
 * path, all from one AppUpdateRoutesState looked up through the service. The handlers fetch that
 * state while a request is being served instead of copying values at registration, so they answer
 * from its current fields. Bodies are held as plain bytes and sent as they are, which lets a test
 * put malformed text on the wire.
 */
#include "app_update_routes.h"

#include "analysis_stand_in.h"

#include <QJsonDocument>

// Serialises the sample once, at construction. Afterwards versionBody is ordinary text with no tie
// to the sample, so a replacement need not be valid JSON.
AppUpdateRoutesState::AppUpdateRoutesState()
    : versionBody(QJsonDocument(sampleVersionDocument()).toJson(QJsonDocument::Compact))
{
}

QJsonObject AppUpdateRoutesState::sampleVersionDocument()
{
    const auto language = [](const QString &en, const QString &zh) {
        return QJsonObject{{QStringLiteral("en"), en}, {QStringLiteral("zh"), zh}};
    };
    // The arguments are read as Latin-1, so keep them ASCII; text beyond that goes through
    // fromUtf8 as the Chinese notice does.
    const auto detail = [](const char *min, const char *latest, const char *url) {
        return QJsonObject{{QStringLiteral("min"), QLatin1String(min)},
                           {QStringLiteral("latest"), QLatin1String(latest)},
                           {QStringLiteral("url"), QLatin1String(url)}};
    };
    // The Chinese notice as the maker writes it: "Mock interviews now come with reference
    // answers". It names no version: whether one is due is the update check's answer alone.
    const QString zh = QString::fromUtf8("\xe6\xa8\xa1\xe6\x8b\x9f\xe9\x9d\xa2\xe8\xaf\x95\xe7\x8e\xb0\xe5\xb7\xb2\xe6\x94\xaf\xe6\x8c\x81\xe5\x8f\x82\xe8\x80\x83\xe7\xad\x94\xe6\xa1\x88");
    // The "mac" entry has a higher minimum than the others: a client at 1.0.5 is below it there
    // (1.1.0) but above the 1.0.0 of the other platforms.
    return {{QStringLiteral("interview"),
             QJsonObject{{QStringLiteral("notification"),
                          QJsonObject{{QStringLiteral("banner"),
                                       QJsonObject{{QStringLiteral("web"), language(QStringLiteral("Web notice"), zh)},
                                                   {QStringLiteral("app"),
                                                    language(QStringLiteral("Mock interviews now come with reference answers"), zh)}}}}},
                         {QStringLiteral("versions"),
                          QJsonObject{{QStringLiteral("windows"), detail("1.0.0", "1.2.3", "https://example.com/win")},
                                      {QStringLiteral("mac"), detail("1.1.0", "1.2.3", "https://example.com/mac")},
                                      {QStringLiteral("android"), detail("1.0.0", "1.2.3", "https://example.com/apk")},
                                      {QStringLiteral("ios"), detail("1.0.0", "1.2.3", "https://example.com/ios")}}}}}};
}

AppUpdateRoutesState &appUpdateRoutesState(LocalService &service)
{
    return analysis_stand_in::stateOf<AppUpdateRoutesState>(service, QStringLiteral("appUpdateRoutesState"));
}

void registerAppUpdateRoutes(LocalService &service)
{
    service.addRoute("POST", QStringLiteral("/api/app/update/check"),
                     [&service](const LocalService::Request &, const LocalService::Responder &responder) {
                         const AppUpdateRoutesState &state = appUpdateRoutesState(service);
                         // Any nonzero code turns the check into a refusal. The return keeps the
                         // success reply below from being written to the same responder as well.
                         if (state.checkBusinessCode != 0) {
                             LocalService::sendBusinessError(responder, state.checkBusinessCode,
                                                             QStringLiteral("update check refused"));
                             return;
                         }
                         // checkData is spliced in unparsed. The default gives
                         // {"code":0,"msg":"ok","data":{"action":"none","cache_ttl_seconds":600}};
                         // an empty value would leave nothing after "data": and so break the JSON.
                         LocalService::sendRaw(responder, R"({"code":0,"msg":"ok","data":)" + state.checkData + "}",
                                               "application/json");
                     });
    service.addRoute("GET", QStringLiteral("/appcast.xml"),
                     [&service](const LocalService::Request &, const LocalService::Responder &responder) {
                         LocalService::sendRaw(responder, appUpdateRoutesState(service).appcast, "application/rss+xml");
                     });
    service.addRoute("GET", QStringLiteral("/updates/{file}"),
                     [&service](const LocalService::Request &request, const LocalService::Responder &responder) {
                         const AppUpdateRoutesState &state = appUpdateRoutesState(service);
                         // The lookup is exact and case-sensitive. Comparing with the end
                         // iterator, not testing the bytes, keeps a registered but empty file
                         // distinct from an unknown name.
                         const auto file = state.updateFiles.constFind(request.captures.value(0));
                         if (file == state.updateFiles.constEnd()) {
                             LocalService::sendRaw(responder, "not found", "text/plain",
                                                   QHttpServerResponder::StatusCode::NotFound);
                             return;
                         }
                         // The content type is the same for whatever name was registered, whatever
                         // its extension.
                         LocalService::sendRaw(responder, *file, "application/vnd.debian.binary-package");
                     });
    service.addRoute("GET", QStringLiteral("/"),
                     [&service](const LocalService::Request &, const LocalService::Responder &responder) {
                         const AppUpdateRoutesState &state = appUpdateRoutesState(service);
                         // The cast passes versionStatus through as a number, so a test can set
                         // 503, say, and still send a body with it.
                         LocalService::sendRaw(responder, state.versionBody, state.versionContentType,
                                               QHttpServerResponder::StatusCode(state.versionStatus));
                     });
}
