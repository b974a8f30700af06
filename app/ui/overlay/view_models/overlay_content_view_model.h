#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTranslator>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class BinaryMessenger;
class MethodChannel;

// What the floating panel shows: one question and its answer.
struct OverlayContent {
    qint64 index = -1; // zero-based position among `total` questions
    qint64 total = 0;
    QString question;
    QString answer; // Markdown
    bool isLive = false; // the answer is still being written

    bool operator==(const OverlayContent &) const = default;
};

// The floating panel's content app, in the panel's own engine: no services, no sign-in, no
// localisation; everything it shows comes from the host over one channel.
class OverlayContentViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the floating panel's entry point")
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY contentChanged FINAL)
    Q_PROPERTY(bool showsCounter READ showsCounter NOTIFY contentChanged FINAL)
    Q_PROPERTY(QString counterText READ counterText NOTIFY contentChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged FINAL)
    Q_PROPERTY(bool live READ live NOTIFY contentChanged FINAL)
    // The answer as rich text; empty while there is none to show.
    Q_PROPERTY(QString answerHtml READ answerHtml NOTIFY contentChanged FINAL)
    Q_PROPERTY(QString placeholderText READ placeholderText CONSTANT FINAL)
    Q_PROPERTY(QString hotKeyHint READ hotKeyHint CONSTANT FINAL)
public:
    static constexpr auto kChannel = "com.brevant.kestrova/desktop_overlay_content";
    // Each scroll key moves this share of the visible height.
    static constexpr double kScrollShare = 0.6;

    explicit OverlayContentViewModel(BinaryMessenger *messenger, QObject *parent = nullptr);
    ~OverlayContentViewModel() override;

    // Takes the host's calls and tells the host the panel is ready for content.
    void start();

    bool hasContent() const { return m_content.has_value(); }
    bool showsCounter() const;
    QString counterText() const;
    QString title() const;
    bool live() const { return m_content && m_content->isLive; }
    QString answerHtml() const { return m_answerHtml; }
    QString placeholderText() const;
    QString hotKeyHint() const;
    std::optional<OverlayContent> content() const { return m_content; }

    // A drag began on the card's header: the host moves the panel with the mouse.
    Q_INVOKABLE void startDragging();
    // Where a scroll by dy (-1 up, 1 down) lands: dy times 60% of the viewport from the
    // current offset, within the scroll range.
    Q_INVOKABLE static double scrollTarget(double offset, double dy, double viewportHeight, double minOffset,
                                           double maxOffset);

    // Runs of white space become one space, and the ends are trimmed.
    static QString oneLine(const QString &text);
    struct Parsed {
        bool typeError = false;
        QString error;
        std::optional<OverlayContent> content; // none: not a map, the panel is cleared
    };
    static Parsed parseContent(const QVariant &arguments);

signals:
    void contentChanged();
    // The answer should start at the top (another question is shown).
    void scrollToTopRequested();
    void scrollByRequested(double dy);
    // Draw a frame now, even when the panel is neither key nor visible.
    void frameRequested();

private:
    void applyContent(std::optional<OverlayContent> content);
    QString text(const char *source) const;

    QPointer<MethodChannel> m_channel;
    std::optional<OverlayContent> m_content;
    QString m_answerHtml;
    qint64 m_lastIndex = -2; // nothing shown yet
    bool m_started = false;
    QTranslator m_chinese; // the panel's texts are Chinese whatever the app's language
};
