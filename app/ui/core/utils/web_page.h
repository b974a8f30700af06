#pragma once

#include <QUrl>

// Call before the application object exists: the embedded web view needs its engine set up
// first.
void prepareWebViewSupport();

// Pages shown inside the app are web pages only: http or https with a host.
bool isWebPageUrlAllowed(const QUrl &url);
