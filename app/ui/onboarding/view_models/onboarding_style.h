#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The onboarding pages' palette and layout rule.
class OnboardingStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor ink MEMBER m_ink CONSTANT FINAL)
    Q_PROPERTY(QColor body MEMBER m_body CONSTANT FINAL)
    Q_PROPERTY(QColor muted MEMBER m_muted CONSTANT FINAL)
    Q_PROPERTY(QColor line MEMBER m_line CONSTANT FINAL)
    Q_PROPERTY(QColor hairline MEMBER m_hairline CONSTANT FINAL)
    Q_PROPERTY(QColor paper MEMBER m_paper CONSTANT FINAL)
    Q_PROPERTY(QColor accent MEMBER m_accent CONSTANT FINAL)
    Q_PROPERTY(QColor brand MEMBER m_brand CONSTANT FINAL)
    Q_PROPERTY(QColor error MEMBER m_error CONSTANT FINAL)
    // Dialogs of the onboarding are 280 to 384 wide.
    Q_PROPERTY(double dialogMinWidth MEMBER m_dialogMinWidth CONSTANT FINAL)
    Q_PROPERTY(double dialogMaxWidth MEMBER m_dialogMaxWidth CONSTANT FINAL)
public:
    using QObject::QObject;

    // Two columns from 980 wide and 560 high.
    Q_INVOKABLE static bool twoColumns(double width, double height) { return width >= 980 && height >= 560; }
    // The content's maximum width: 1040 in two columns, else 760 on the analysis step and 560.
    Q_INVOKABLE static double contentMaxWidth(bool twoColumns, bool analysisStep)
    {
        return twoColumns ? 1040 : (analysisStep ? 760 : 560);
    }

private:
    QColor m_ink{0x17, 0x12, 0x0E};
    QColor m_body{0x46, 0x40, 0x3A};
    QColor m_muted{0x73, 0x6C, 0x64};
    QColor m_line{0xE0, 0xD9, 0xD1};
    QColor m_hairline{0xEC, 0xE7, 0xE1};
    QColor m_paper{0xFA, 0xF8, 0xF5};
    QColor m_accent{0xD9, 0x77, 0x57};
    QColor m_brand{0xB0, 0x51, 0x2E};
    QColor m_error{0xB9, 0x1C, 0x1C};
    double m_dialogMinWidth = 280;
    double m_dialogMaxWidth = 384;
};
