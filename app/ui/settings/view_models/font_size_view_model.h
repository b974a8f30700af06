#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class AppSettingsProvider;

// The font size page: a scale chosen on a slider of eight positions (0.8 to 1.5), shown on
// this page only until it is confirmed.
class FontSizeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the font size route")
    Q_PROPERTY(double tempFontScale READ tempFontScale WRITE setTempFontScale NOTIFY changed FINAL)
    // 0 for 0.8 up to 7 for 1.5.
    Q_PROPERTY(int position READ position NOTIFY changed FINAL)
    // The scale with one decimal and "x": "1.3x".
    Q_PROPERTY(QString scaleText READ scaleText NOTIFY changed FINAL)
public:
    static constexpr double kMinScale = 0.8;
    static constexpr double kMaxScale = 1.5;
    static constexpr double kStep = 0.1;
    static constexpr int kPositions = 8;

    explicit FontSizeViewModel(AppSettingsProvider *settings, QObject *parent = nullptr);

    double tempFontScale() const { return m_tempFontScale; }
    void setTempFontScale(double scale);
    int position() const;
    QString scaleText() const;

    // Stores the scale for the whole app, then asks the page to close.
    Q_INVOKABLE void confirm();
    QCoro::Task<> _confirm();

signals:
    void changed();
    void closeRequested();

private:
    AppSettingsProvider *m_settings;
    double m_tempFontScale;
};
