#include "qr_code_item.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

QrMatrix encodeQrCode(const QString &text)
{
    QrMatrix matrix;
    if (text.isEmpty())
        return matrix;
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return matrix;
    matrix.size = code->width;
    matrix.modules.reserve(code->width * code->width);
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
    m_matrix = encodeQrCode(text);
    emit textChanged();
    update();
}

void QrCodeItem::paint(QPainter *painter)
{
    painter->fillRect(boundingRect(), Qt::white);
    if (m_matrix.size == 0)
        return;
    // Four modules of quiet zone on each side, as readers expect.
    const int total = m_matrix.size + 8;
    const qreal module = qMin(width(), height()) / total;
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
