#pragma once

#include "local_service.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

// The update check (unsigned) and the version-notice document at the root path, with
// switches for the answers tests need.
void registerAppUpdateRoutes(LocalService &service);

struct AppUpdateRoutesState {
    // The check's data member as written (JSON text); by default nothing to do.
    QByteArray checkData = R"({"action":"none","cache_ttl_seconds":600})";
    int checkBusinessCode = 0;

    // The version document: its status, its text and the Content-Type it is sent with.
    int versionStatus = 200;
    QByteArray versionBody;
    QByteArray versionContentType = "application/json";

    // The updater's appcast feed at "/appcast.xml" (no release by default) and the files it
    // names under "/updates/<name>".
    QByteArray appcast = R"(<?xml version="1.0"?><rss version="2.0"><channel></channel></rss>)";
    QHash<QString, QByteArray> updateFiles;

    AppUpdateRoutesState();
    // The document the stand-in serves unless a test replaces it.
    static QJsonObject sampleVersionDocument();
};
AppUpdateRoutesState &appUpdateRoutesState(LocalService &service);
