#pragma once

#include <QString>

// Markdown from the service as rich text for a Text item: raw HTML in it stays text, and
// images are left out, so nothing is fetched from elsewhere.
QString serviceMarkdownToHtml(const QString &markdown);
