/*
 * Encodes text into a QR matrix with libqrencode and paints it as black squares on white. A new
 * text or correction level is encoded at once in its setter, so paint only reads the stored
 * matrix. Empty text or a failed encoding leaves size 0, which makes the item invalid and plain
 * white.
 */
#include "qr_code_item.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

QrMatrix encodeQrCode(const QString &text, QrErrorCorrection level)
{
    QrMatrix matrix;
    if (text.isEmpty())
        return matrix;
    // Indexed by QrErrorCorrection, to which the item's own enum is cast, so all three must keep
    // the same order.
    static constexpr QRecLevel levels[] = {QR_ECLEVEL_L, QR_ECLEVEL_M, QR_ECLEVEL_Q, QR_ECLEVEL_H};
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, levels[int(level)]), &QRcode_free);
    if (!code)
        return matrix;
    matrix.size = code->width;
    matrix.modules.reserve(code->width * code->width);
    // Only the lowest bit of each byte says whether the module is dark.
    for (int i = 0; i < code->width * code->width; ++i)
        matrix.modules.append((code->data[i] & 1) != 0);
    return matrix;
}

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    encode();
}

void QrCodeItem::setErrorCorrection(ErrorCorrection level)
{
    if (m_level == level)
        return;
    m_level = level;
    encode();
}

void QrCodeItem::setQuietZone(bool quietZone)
{
    if (m_quietZone == quietZone)
        return;
    m_quietZone = quietZone;
    emit quietZoneChanged();
    update();
}

void QrCodeItem::encode()
{
    m_matrix = encodeQrCode(m_text, QrErrorCorrection(m_level));
    // Also sent for a new level, since valid and errorCorrection notify through this signal too.
    emit textChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter)
{
    painter->fillRect(boundingRect(), Qt::white);
    if (m_matrix.size == 0)
        return;
    // Four modules of quiet zone on each side, as readers expect, unless the frame gives it.
    const int total = m_matrix.size + (m_quietZone ? 8 : 0);
    const qreal module = qMin(width(), height()) / total;
    // A 21-module code in a 290-pixel square has total 29, module 10 and origin (290 - 210) / 2 =
    // 40, four modules in. In an oblong item it keeps to the top left square.
    const qreal origin = (qMin(width(), height()) - module * m_matrix.size) / 2;
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    for (int y = 0; y < m_matrix.size; ++y) {
        for (int x = 0; x < m_matrix.size; ++x) {
            if (m_matrix.dark(x, y))
                painter->drawRect(QRectF(origin + x * module, origin + y * module, module, module));
        }
    }
}
