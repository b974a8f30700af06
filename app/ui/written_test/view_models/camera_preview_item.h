#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class CameraQrScanner;

// The camera's latest frame, filling the item (cropped to its aspect); black while there is none.
class CameraPreviewItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The scanner controller of a QrScannerRouteLifecycle.
    Q_PROPERTY(QObject *controller READ controller WRITE setController NOTIFY controllerChanged FINAL)
public:
    explicit CameraPreviewItem(QQuickItem *parent = nullptr);
    QObject *controller() const { return m_controller; }
    void setController(QObject *controller);
    void paint(QPainter *painter) override;
signals:
    void controllerChanged();
private:
    QPointer<QObject> m_controller;
    QPointer<CameraQrScanner> m_scanner;
};
