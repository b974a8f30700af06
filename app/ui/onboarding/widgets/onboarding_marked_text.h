#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QQuickPaintedItem>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QtQml/qqmlregistration.h>

// The paragraph a run of segments becomes. A marked segment breaks across lines only at its
// "|" marks: inside each piece spaces turn into no-break spaces and a word joiner sits
// between every two characters; the pieces are joined with a zero-width space. The ranges
// of the marked text in the result come back in markedRanges (start, length).
QString onboardingMarkedParagraph(const QStringList &texts, const QList<bool> &marked,
                                  QList<QPair<int, int>> *markedRanges = nullptr);

// A paragraph of segments with a hand-drawn marker stroke behind the marked ones: the stroke
// covers the lower part of the characters, runs 3 pixels past both ends, slants slightly and
// dips below the baseline. Wraps at its width; its implicit size is the laid-out text's.
class OnboardingMarkedText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QString> texts READ texts WRITE setTexts NOTIFY layoutChanged FINAL)
    Q_PROPERTY(QList<bool> marked READ marked WRITE setMarked NOTIFY layoutChanged FINAL)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY layoutChanged FINAL)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY layoutChanged FINAL)
    Q_PROPERTY(Marker marker READ marker WRITE setMarker NOTIFY layoutChanged FINAL)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY layoutChanged FINAL)
    // The paragraph as it reads, for assistive technology.
    Q_PROPERTY(QString plainText READ plainText NOTIFY layoutChanged FINAL)
public:
    // onCard: accent at 62 % behind white bold text, for dark cards; onPaper: accent at 42 %
    // behind ink-coloured text, for the page.
    enum Marker { OnCard, OnPaper };
    Q_ENUM(Marker)

    explicit OnboardingMarkedText(QQuickItem *parent = nullptr);

    QStringList texts() const { return m_texts; }
    void setTexts(const QStringList &texts);
    QList<bool> marked() const { return m_marked; }
    void setMarked(const QList<bool> &marked);
    QFont font() const { return m_font; }
    void setFont(const QFont &font);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    Marker marker() const { return m_marker; }
    void setMarker(Marker marker);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    QString plainText() const { return m_texts.join(QString()).remove(QLatin1Char('|')); }

    void paint(QPainter *painter) override;

signals:
    void layoutChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void relayout();
    QList<QTextLayout::FormatRange> formats() const;
    qreal layOut(QTextLayout &layout, qreal width) const;

    QStringList m_texts;
    QList<bool> m_marked;
    QFont m_font;
    QColor m_color = Qt::black;
    Marker m_marker = OnPaper;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QString m_paragraph;
    QList<QPair<int, int>> m_ranges;
};
