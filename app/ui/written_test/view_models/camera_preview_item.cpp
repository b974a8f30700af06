/*
 * Paints the newest frame of a camera scanner into a QML item. Setting the controller finds its
 * scanner, and each new frame then schedules a repaint. Other controller types leave the item
 * black.
 */
#include "camera_preview_item.h"

#include "platform/camera/camera_qr_scanner.h"
#include "ui/written_test/view_models/qr_scanner_route_lifecycle.h"

#include <QPainter>

CameraPreviewItem::CameraPreviewItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setFillColor(Qt::black);
}

void CameraPreviewItem::setController(QObject *controller)
{
    if (controller == m_controller)
        return;
    // Otherwise frames from the replaced scanner would keep causing repaints.
    if (m_scanner)
        m_scanner->disconnect(this);
    m_controller = controller;
    auto *mobile = qobject_cast<MobileWrittenTestQrScannerController *>(controller);
    m_scanner = mobile ? mobile->scanner() : nullptr;
    if (m_scanner)
        connect(m_scanner, &CameraQrScanner::frameChanged, this, [this]() { update(); });
    emit controllerChanged();
    update();
}

void CameraPreviewItem::paint(QPainter *painter)
{
    if (!m_scanner || m_scanner->lastFrame().isNull())
        return;
    const QImage &frame = m_scanner->lastFrame();
    const QSizeF box = size();
    // Scales to cover the box and centres the overflow: a 640x480 frame in a 300x600 box becomes
    // 800x600, drawn from x = -250.
    const QSizeF scaled = QSizeF(frame.size()).scaled(box, Qt::KeepAspectRatioByExpanding);
    const QRectF target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled.width(),
                        scaled.height());
    painter->drawImage(target, frame);
}
