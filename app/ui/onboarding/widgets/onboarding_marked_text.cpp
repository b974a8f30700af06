/*
 * Builds one paragraph from plain and marked segments, lays it out with QTextLayout and paints a
 * slanted stroke behind the marked parts. Each setter that sees a new value calls relayout, which
 * rebuilds the paragraph and its marked ranges, updates the implicit size and asks for a repaint.
 * Measuring, resizing and painting each create their own layout but share layOut, so for the same
 * width they break lines at the same places.
 */
#include "onboarding_marked_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLine>

#include <limits>

namespace {

const QChar kNoBreakSpace(0x00A0);
const QChar kWordJoiner(0x2060);
const QChar kZeroWidthSpace(0x200B);
const QColor kAccent(0xD9, 0x77, 0x57);
const QColor kInk(0x17, 0x12, 0x0E);

QString joinedPiece(const QString &piece)
{
    QString out;
    for (qsizetype i = 0; i < piece.size(); ++i) {
        // A low surrogate must directly follow its high half, so no joiner goes between them.
        // Piece "a b" becomes a, joiner, no-break space, joiner, b: five code units.
        if (i > 0 && !(piece.at(i).isLowSurrogate()))
            out += kWordJoiner;
        out += piece.at(i) == QLatin1Char(' ') ? kNoBreakSpace : piece.at(i);
    }
    return out;
}

} // namespace

QString onboardingMarkedParagraph(const QStringList &texts, const QList<bool> &marked,
                                  QList<QPair<int, int>> *markedRanges)
{
    QString out;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // value() gives false past the end of the list, so segments without a flag count as plain.
        if (!marked.value(i)) {
            // A line feed is a line break inside the paragraph.
            out += QString(texts.at(i)).replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
            continue;
        }
        QStringList pieces;
        for (const QString &piece : texts.at(i).split(QLatin1Char('|')))
            pieces << joinedPiece(piece);
        const QString segment = pieces.join(kZeroWidthSpace);
        // Recorded before the segment is appended, while out.size() is still its start. "Get "
        // followed by marked "a|b" gives start 4 and length 3, the zero-width space included.
        if (markedRanges)
            markedRanges->append({int(out.size()), int(segment.size())});
        out += segment;
    }
    return out;
}

OnboardingMarkedText::OnboardingMarkedText(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void OnboardingMarkedText::setTexts(const QStringList &texts)
{
    if (m_texts == texts)
        return;
    m_texts = texts;
    relayout();
}

void OnboardingMarkedText::setMarked(const QList<bool> &marked)
{
    if (m_marked == marked)
        return;
    m_marked = marked;
    relayout();
}

void OnboardingMarkedText::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    relayout();
}

void OnboardingMarkedText::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    // Colour does not move any line, but relayout also emits the notify signal that the properties
    // share and requests the repaint.
    m_color = color;
    relayout();
}

void OnboardingMarkedText::setMarker(Marker marker)
{
    if (m_marker == marker)
        return;
    m_marker = marker;
    relayout();
}

void OnboardingMarkedText::setAlignment(Qt::Alignment alignment)
{
    if (m_alignment == alignment)
        return;
    m_alignment = alignment;
    relayout();
}

QList<QTextLayout::FormatRange> OnboardingMarkedText::formats() const
{
    QList<QTextLayout::FormatRange> out;
    for (const auto &[start, length] : m_ranges) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        if (m_marker == OnCard) {
            range.format.setForeground(Qt::white);
            range.format.setFontWeight(QFont::Bold);
        } else {
            range.format.setForeground(kInk);
        }
        out << range;
    }
    return out;
}

qreal OnboardingMarkedText::layOut(QTextLayout &layout, qreal width) const
{
    QTextOption option(m_alignment);
    // A marked piece wider than the whole line can still break inside, since this mode falls back
    // to any position when no word boundary fits.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // Set before the lines are made: bold text has other widths, so it affects where they break.
    layout.setFormats(formats());
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it is set before the height is read.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

void OnboardingMarkedText::relayout()
{
    m_ranges.clear();
    m_paragraph = onboardingMarkedParagraph(m_texts, m_marked, &m_ranges);
    // The natural width: the widest line with no wrapping but at the line breaks.
    QTextLayout natural(m_paragraph, m_font);
    layOut(natural, std::numeric_limits<qreal>::max() / 4);
    qreal widest = 0;
    for (int i = 0; i < natural.lineCount(); ++i)
        widest = qMax(widest, natural.lineAt(i).naturalTextWidth());
    // Rounded up so that a fraction does not force a wrap: 100.2 gives 101 + 6 = 107. This call
    // can resize the item and so run geometryChange, which needs the paragraph and ranges already
    // rebuilt.
    setImplicitWidth(std::ceil(widest) + 6);
    QTextLayout wrapped(m_paragraph, m_font);
    // An item that has no width yet is measured at the implicit width set just above.
    setImplicitHeight(std::ceil(layOut(wrapped, width() > 0 ? width() : implicitWidth())));
    emit layoutChanged();
    update();
}

void OnboardingMarkedText::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Line breaks depend on the width alone. Setting the implicit height can call this method
    // again, and the unchanged width ends it there.
    if (newGeometry.width() != oldGeometry.width()) {
        QTextLayout wrapped(m_paragraph, m_font);
        setImplicitHeight(std::ceil(layOut(wrapped, newGeometry.width())));
        update();
    }
}

void OnboardingMarkedText::paint(QPainter *painter)
{
    QTextLayout layout(m_paragraph, m_font);
    layOut(layout, width());
    // A font sized in points reports no pixel size; points are converted at 96 per inch, so 12
    // points give 16.
    const qreal s = m_font.pixelSize() > 0 ? m_font.pixelSize() : m_font.pointSizeF() * 4 / 3;
    const qreal a = 0.12 * s;
    QColor stroke = kAccent;
    stroke.setAlphaF(m_marker == OnCard ? 0.62 : 0.42);
    painter->setPen(Qt::NoPen);
    painter->setBrush(stroke);
    for (const auto &[start, length] : m_ranges) {
        const int end = start + length;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // A range that spans lines is cut to each one and gets a stroke on each: characters 4
            // to 10 over a line ending at 7 give 4 to 7, then 7 to 10.
            const int from = qMax(start, line.textStart());
            const int to = qMin(end, line.textStart() + line.textLength());
            if (from >= to)
                continue;
            const qreal left = line.cursorToX(from);
            const qreal right = line.cursorToX(to);
            const qreal b = line.y() + line.ascent();
            QPainterPath path;
            // With s = 20, a is 2.4: the top edge runs from 8 above the baseline on the left to 7
            // on the right, the bottom from 1.4 below it to 2.4.
            path.moveTo(left - 3 + a, b - 0.4 * s);
            path.lineTo(right + 3 + a, b - 0.4 * s + 1);
            path.lineTo(right + 3, b + a);
            path.lineTo(left - 3, b + a - 1);
            path.closeSubpath();
            painter->drawPath(path);
        }
    }
    // The text is drawn after the strokes so that it lies on top; this pen colours the plain
    // segments, as the marked ones carry their own foreground.
    painter->setPen(m_color);
    layout.draw(painter, QPointF(0, 0));
}
