/*
 * Draws an SVG from the module's resources in the item's colour. The setters store a changed value
 * and schedule a repaint; paint then fetches the source from a cache shared by all icons and fills
 * in the colour.
 */
#include "app_icon.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QByteArray iconSource(const QString &name)
{
    static QHash<QString, QByteArray> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        // A name with a folder is a module resource ("assets/payments/alipay.svg").
        QFile file(name.contains(QLatin1Char('/')) ? QStringLiteral(":/Kestrova/") + name
                                                   : QStringLiteral(":/Kestrova/ui/core/icons/%1.svg").arg(name));
        // A file that cannot be opened is cached as empty, so it is not tried again and paint
        // draws nothing.
        it = cache.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return *it;
}

} // namespace

AppIcon::AppIcon(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void AppIcon::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
    update();
}

void AppIcon::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void AppIcon::paint(QPainter *painter)
{
    QByteArray svg = iconSource(m_name);
    if (svg.isEmpty())
        return;
    // Changes only this copy; the cached source keeps its placeholder for other colours. HexRgb
    // drops alpha, so the painter's opacity carries it.
    svg.replace("currentColor", m_color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    painter->setOpacity(m_color.alphaF());
    renderer.render(painter, QRectF(0, 0, width(), height()));
}
