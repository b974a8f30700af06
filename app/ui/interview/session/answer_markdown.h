#pragma once

#include <QString>

#include <optional>

// A TeX formula as Qt rich text: superscripts, subscripts, fractions, roots, Greek letters
// and the common operators. None when the formula uses anything else; callers then show
// its source.
std::optional<QString> texToRichText(const QString &tex);

// An answer's Markdown as rich text for a Text item, with its mathematics: $$…$$ is a
// display formula, $…$ inline (plain dollars when the text already uses \( … \)), \$ a
// dollar sign. Formulas the converter cannot draw show as their source in code style.
// Raw HTML stays text and images are left out, as for all service Markdown.
QString answerMarkdownToHtml(const QString &markdown);
