#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>

// The fifteen text styles of the light theme, in the order display, headline, title,
// body, label (large, medium, small each).
struct AppTextStyle {
    QString name;
    double size = 0;
    int weight = 400; // CSS-like weight: 400 regular, 500 medium, 600 semi-bold
    QColor color;
    double letterSpacing = 0;
    bool serif = false;
};

using AppTextTheme = std::array<AppTextStyle, 15>;

namespace AppPalette {
inline const QColor ink{0xFF17120E};
inline const QColor secondaryText{0xFF46403A};
inline const QColor mutedText{0xFF736C64};
inline const QColor accent{0xFFB0512E};
inline const QColor secondaryAccent{0xFFD97757};
inline const QColor danger{0xFFDC2626};
inline const QColor pageBackground{0xFFFAF8F5};
inline const QColor lightFill{0xFFFBF9F6};
inline const QColor border{0xFFECE7E1};
inline const QColor strongBorder{0xFFE0D9D1};
inline const QColor surface{0xFFFFFFFF};
} // namespace AppPalette

enum class AppButtonVariant { primary, secondary, text, danger };
enum class AppBadgeTone { neutral, success, warning, danger, accent, live };

// The colours of a button variant and of a badge tone, as typed values for QML.
struct AppButtonColors {
    Q_GADGET
    QML_VALUE_TYPE(appButtonColors)
    Q_PROPERTY(QColor background MEMBER background FINAL)
    Q_PROPERTY(QColor content MEMBER content FINAL)
    Q_PROPERTY(QColor border MEMBER border FINAL)
public:
    QColor background; // transparent for the text variant
    QColor content;
    QColor border;     // transparent: no border
};
struct AppBadgeColors {
    Q_GADGET
    QML_VALUE_TYPE(appBadgeColors)
    Q_PROPERTY(QColor background MEMBER background FINAL)
    Q_PROPERTY(QColor content MEMBER content FINAL)
    Q_PROPERTY(QColor dot MEMBER dot FINAL)
public:
    QColor background;
    QColor content;
    QColor dot; // transparent: no dot
};
AppButtonColors buttonColors(AppButtonVariant variant);
AppBadgeColors badgeColors(AppBadgeTone tone);

AppTextTheme lightTextTheme();
// Multiplies every style's size by the scale; nothing else changes.
AppTextTheme applyFontScale(AppTextTheme theme, double scale);

// The theme's families, or the installed CJK fonts where they are absent so Chinese
// always renders.
QString sansFamily();
QString serifFamily();
QFont fontFor(const AppTextStyle &style);

// The scaled text styles by name, as typed properties so QML tooling can check their use.
class AppThemeFonts : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QFont displayLarge READ displayLarge NOTIFY changed FINAL)
    Q_PROPERTY(QFont displayMedium READ displayMedium NOTIFY changed FINAL)
    Q_PROPERTY(QFont displaySmall READ displaySmall NOTIFY changed FINAL)
    Q_PROPERTY(QFont headlineLarge READ headlineLarge NOTIFY changed FINAL)
    Q_PROPERTY(QFont headlineMedium READ headlineMedium NOTIFY changed FINAL)
    Q_PROPERTY(QFont headlineSmall READ headlineSmall NOTIFY changed FINAL)
    Q_PROPERTY(QFont titleLarge READ titleLarge NOTIFY changed FINAL)
    Q_PROPERTY(QFont titleMedium READ titleMedium NOTIFY changed FINAL)
    Q_PROPERTY(QFont titleSmall READ titleSmall NOTIFY changed FINAL)
    Q_PROPERTY(QFont bodyLarge READ bodyLarge NOTIFY changed FINAL)
    Q_PROPERTY(QFont bodyMedium READ bodyMedium NOTIFY changed FINAL)
    Q_PROPERTY(QFont bodySmall READ bodySmall NOTIFY changed FINAL)
    Q_PROPERTY(QFont labelLarge READ labelLarge NOTIFY changed FINAL)
    Q_PROPERTY(QFont labelMedium READ labelMedium NOTIFY changed FINAL)
    Q_PROPERTY(QFont labelSmall READ labelSmall NOTIFY changed FINAL)
public:
    explicit AppThemeFonts(const AppTextTheme *styles, QObject *parent = nullptr)
        : QObject(parent), m_styles(styles) {}

    QFont displayLarge() const { return at(0); }
    QFont displayMedium() const { return at(1); }
    QFont displaySmall() const { return at(2); }
    QFont headlineLarge() const { return at(3); }
    QFont headlineMedium() const { return at(4); }
    QFont headlineSmall() const { return at(5); }
    QFont titleLarge() const { return at(6); }
    QFont titleMedium() const { return at(7); }
    QFont titleSmall() const { return at(8); }
    QFont bodyLarge() const { return at(9); }
    QFont bodyMedium() const { return at(10); }
    QFont bodySmall() const { return at(11); }
    QFont labelLarge() const { return at(12); }
    QFont labelMedium() const { return at(13); }
    QFont labelSmall() const { return at(14); }

signals:
    void changed();

private:
    QFont at(int index) const { return fontFor((*m_styles)[size_t(index)]); }
    const AppTextTheme *m_styles;
};

// The theme as QML sees it: palette, families and the scaled text styles.
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double fontScale READ fontScale WRITE setFontScale NOTIFY changed FINAL)
    Q_PROPERTY(QString sansFamily READ sans CONSTANT FINAL)
    Q_PROPERTY(QString serifFamily READ serif CONSTANT FINAL)
    Q_PROPERTY(AppThemeFonts *fonts READ fonts CONSTANT FINAL)
    Q_PROPERTY(QColor ink MEMBER m_ink CONSTANT FINAL)
    Q_PROPERTY(QColor secondaryText MEMBER m_secondaryText CONSTANT FINAL)
    Q_PROPERTY(QColor mutedText MEMBER m_mutedText CONSTANT FINAL)
    Q_PROPERTY(QColor accent MEMBER m_accent CONSTANT FINAL)
    Q_PROPERTY(QColor secondaryAccent MEMBER m_secondaryAccent CONSTANT FINAL)
    Q_PROPERTY(QColor danger MEMBER m_danger CONSTANT FINAL)
    Q_PROPERTY(QColor pageBackground MEMBER m_pageBackground CONSTANT FINAL)
    Q_PROPERTY(QColor lightFill MEMBER m_lightFill CONSTANT FINAL)
    Q_PROPERTY(QColor border MEMBER m_border CONSTANT FINAL)
    Q_PROPERTY(QColor strongBorder MEMBER m_strongBorder CONSTANT FINAL)
public:
    explicit AppTheme(QObject *parent = nullptr);

    double fontScale() const { return m_fontScale; }
    void setFontScale(double scale);
    QString sans() const { return sansFamily(); }
    QString serif() const { return serifFamily(); }
    AppThemeFonts *fonts() { return &m_fonts; }
    enum ButtonVariant { ButtonPrimary, ButtonSecondary, ButtonText, ButtonDanger };
    Q_ENUM(ButtonVariant)
    enum BadgeTone { BadgeNeutral, BadgeSuccess, BadgeWarning, BadgeDanger, BadgeAccent, BadgeLive };
    Q_ENUM(BadgeTone)

    // A font of the theme's sans family at a given size times the font scale, and weight.
    // A binding that calls it follows the scale.
    Q_INVOKABLE QFont font(double pixelSize, int weight = 400) const;
    // The same in the serif family (titles that the design sets in serif).
    Q_INVOKABLE QFont serifFont(double pixelSize, int weight = 400) const;
    // At exactly this size whatever the scale: text sized to a shape (an avatar's initial)
    // or showing another scale (the font size page's preview).
    Q_INVOKABLE QFont unscaledFont(double pixelSize, int weight = 400) const;
    Q_INVOKABLE AppButtonColors buttonColors(int variant) const;
    Q_INVOKABLE AppBadgeColors badgeColors(int tone) const;

signals:
    void changed();

private:
    // The scale, read on behalf of the QML binding that asks for a font, so the binding is
    // evaluated again when it changes.
    double boundFontScale() const;

    double m_fontScale = 1.0;
    AppTextTheme m_styles;
    AppThemeFonts m_fonts{&m_styles};
    QColor m_ink = AppPalette::ink, m_secondaryText = AppPalette::secondaryText,
           m_mutedText = AppPalette::mutedText, m_accent = AppPalette::accent,
           m_secondaryAccent = AppPalette::secondaryAccent, m_danger = AppPalette::danger,
           m_pageBackground = AppPalette::pageBackground, m_lightFill = AppPalette::lightFill,
           m_border = AppPalette::border, m_strongBorder = AppPalette::strongBorder;
};
