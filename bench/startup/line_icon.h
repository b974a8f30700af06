#pragma once

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QSvgRenderer>
#include <QtQml/qqmlregistration.h>

// One of the app's line drawings painted in a colour, the plainest way Qt Quick paints an SVG
// whose strokes take the text's colour: the floor's share of the first page's four icons.
class LineIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name MEMBER m_name WRITE setName FINAL)
    Q_PROPERTY(QColor color MEMBER m_color FINAL)
public:
    explicit LineIcon(QQuickItem *parent = nullptr) : QQuickPaintedItem(parent) { setAntialiasing(true); }

    void setName(const QString &name)
    {
        m_name = name;
        QFile file(QStringLiteral(":/LandingText/icons/%1.svg").arg(name));
        m_svg = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        update();
    }

    void paint(QPainter *painter) override
    {
        QByteArray svg = m_svg;
        svg.replace("currentColor", m_color.name(QColor::HexRgb).toLatin1());
        QSvgRenderer renderer(svg);
        renderer.render(painter, QRectF(0, 0, width(), height()));
    }

private:
    QString m_name;
    QColor m_color = Qt::black;
    QByteArray m_svg;
};
