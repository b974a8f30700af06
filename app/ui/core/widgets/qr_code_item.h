#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The modules of a QR code, row by row (true: dark); empty when the text does not fit.
struct QrMatrix {
    int size = 0;
    QList<bool> modules;
    bool dark(int x, int y) const { return modules.at(y * size + x); }
};
enum class QrErrorCorrection { low, medium, quartile, high };
QrMatrix encodeQrCode(const QString &text, QrErrorCorrection level = QrErrorCorrection::medium);

// A QR code of its text, drawn in black on white, scaled to the item; with a quiet zone
// unless its frame gives one.
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    Q_PROPERTY(bool valid READ valid NOTIFY textChanged FINAL)
    Q_PROPERTY(ErrorCorrection errorCorrection READ errorCorrection WRITE setErrorCorrection NOTIFY textChanged FINAL)
    Q_PROPERTY(bool quietZone READ quietZone WRITE setQuietZone NOTIFY quietZoneChanged FINAL)
public:
    enum ErrorCorrection { Low, Medium, Quartile, High };
    Q_ENUM(ErrorCorrection)

    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool valid() const { return m_matrix.size > 0; }
    ErrorCorrection errorCorrection() const { return m_level; }
    void setErrorCorrection(ErrorCorrection level);
    bool quietZone() const { return m_quietZone; }
    void setQuietZone(bool quietZone);

    void paint(QPainter *painter) override;

signals:
    void textChanged();
    void quietZoneChanged();

private:
    void encode();

    QString m_text;
    ErrorCorrection m_level = Medium;
    bool m_quietZone = true;
    QrMatrix m_matrix;
};
