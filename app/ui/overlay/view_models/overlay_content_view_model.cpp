/*
 * Receives the floating panel's content over a method channel and turns it into the texts, HTML
 * and signals the view uses. start installs the call handler and then tells the host that the
 * panel is ready. A setContent call is checked as a whole by parseContent before applyContent
 * replaces the current content, so a badly typed message changes nothing. Scroll calls are passed
 * to the view as signals without touching the content.
 */
#include "overlay_content_view_model.h"

#include "utils/unicode_text.h"
#include "method_channel.h"
#include "ui/core/utils/service_markdown.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcOverlay, "kestrova.overlay")

namespace {

// The panel's fixed texts; their Chinese is what the panel shows.
const char *const kPanelTitle = QT_TRANSLATE_NOOP("OverlayCard", "Kestrova · Floating panel");
const char *const kWaiting = QT_TRANSLATE_NOOP("OverlayCard", "Waiting for the interview answer…");
const char *const kHotKeys = QT_TRANSLATE_NOOP("OverlayCard", "⌃⌥⌘   ←→ switch    ↑↓ scroll    =− zoom");

bool isNull(const QVariant &value)
{
    // A key missing from the map gives an invalid variant and an explicit null gives nullptr; both
    // count as not sent.
    return !value.isValid() || value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

// The type is tested, not convertibility: a double such as 3.0, a bool or the string "3" is
// refused, though QVariant could convert them.
bool isInteger(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::Int || id == QMetaType::LongLong;
}

} // namespace

OverlayContentViewModel::OverlayContentViewModel(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent), m_channel(new MethodChannel(QString::fromLatin1(kChannel), messenger, this))
{
    if (!m_chinese.load(QStringLiteral(":/i18n/kestrova_zh_CN.qm")))
        qCWarning(lcOverlay) << "Chinese catalogue missing: the panel shows its English texts";
}

OverlayContentViewModel::~OverlayContentViewModel() = default;

QString OverlayContentViewModel::text(const char *source) const
{
    const QString chinese = m_chinese.translate("OverlayCard", source);
    // An empty translation means the catalogue has no entry, or was not loaded. The source texts
    // contain characters outside ASCII, hence fromUtf8.
    return chinese.isEmpty() ? QString::fromUtf8(source) : chinese;
}

void OverlayContentViewModel::start()
{
    // A second call does nothing, so the host is told only once.
    if (m_started || !m_channel)
        return;
    m_started = true;
    // Installed before overlayReady is sent, because the host replies to that with a setContent
    // call.
    m_channel->setMethodCallHandler([this](const MethodCall &call, const MethodReply &reply) {
        if (call.method == QLatin1String("setContent")) {
            const Parsed parsed = parseContent(call.arguments);
            if (parsed.typeError) {
                // The view keeps what it showed.
                reply.error(QStringLiteral("error"), parsed.error);
                return;
            }
            applyContent(parsed.content);
        } else if (call.method == QLatin1String("scrollBy")) {
            const QVariantMap arguments = call.arguments.toMap();
            const QVariant dy = arguments.value(QStringLiteral("dy"));
            const bool number = isInteger(dy) || dy.metaType().id() == QMetaType::Double;
            const double value = number ? dy.toDouble() : 0.0;
            if (value != 0 && std::isfinite(value)) {
                emit frameRequested();
                emit scrollByRequested(value);
            }
        }
        // Every call gets an empty success, methods this app does not know included.
        reply.success();
    });
    // Fire and forget: the host answers by sending its latest content, if it has any.
    m_channel->invokeMethod(QStringLiteral("overlayReady"));
}

OverlayContentViewModel::Parsed OverlayContentViewModel::parseContent(const QVariant &arguments)
{
    Parsed parsed;
    // Arguments that are not a map are no error: the result has no content, and applying it clears
    // the panel.
    if (arguments.metaType() != QMetaType::fromType<QVariantMap>())
        return parsed;
    const QVariantMap map = arguments.toMap();
    OverlayContent content;
    // Marks the shared result as failed and returns a copy of it. An index sent as a string gives
    // the error "index" is not an int.
    const auto fail = [&parsed](const char *key, const char *type) {
        parsed.typeError = true;
        parsed.error = QStringLiteral("\"%1\" is not %2").arg(QLatin1String(key), QLatin1String(type));
        return parsed;
    };
    // For each key, a missing or null value leaves the default of OverlayContent, and a value of
    // the wrong type stops the parsing.
    const QVariant index = map.value(QStringLiteral("index"));
    if (!isNull(index)) {
        if (!isInteger(index))
            return fail("index", "an int");
        content.index = index.toLongLong();
    }
    const QVariant total = map.value(QStringLiteral("total"));
    if (!isNull(total)) {
        if (!isInteger(total))
            return fail("total", "an int");
        content.total = total.toLongLong();
    }
    const QVariant question = map.value(QStringLiteral("question"));
    if (!isNull(question)) {
        if (question.metaType() != QMetaType::fromType<QString>())
            return fail("question", "a String");
        content.question = question.toString();
    }
    const QVariant answer = map.value(QStringLiteral("answer"));
    if (!isNull(answer)) {
        if (answer.metaType() != QMetaType::fromType<QString>())
            return fail("answer", "a String");
        content.answer = answer.toString();
    }
    const QVariant isLive = map.value(QStringLiteral("isLive"));
    if (!isNull(isLive)) {
        if (isLive.metaType() != QMetaType::fromType<bool>())
            return fail("isLive", "a bool");
        content.isLive = isLive.toBool();
    }
    // Filled in only after every key has passed, so a failed result never carries partial content.
    parsed.content = content;
    return parsed;
}

void OverlayContentViewModel::applyContent(std::optional<OverlayContent> content)
{
    // Compared before m_lastIndex is overwritten. Empty content never asks for a scroll to the
    // top, but it stores -2, so index 3, then nothing, then 3 again does start at the top.
    const bool indexChanged = content && content->index != m_lastIndex;
    m_lastIndex = content ? content->index : -2;
    // The parameter is moved from here, so the code below reads m_content instead.
    m_content = std::move(content);
    // Converted once per update and stored, so reading the HTML does not run the conversion again.
    m_answerHtml = m_content && !m_content->answer.isEmpty() ? serviceMarkdownToHtml(m_content->answer) : QString();
    emit contentChanged();
    emit frameRequested();
    // A growing answer to the same question keeps the reader's place; another one starts
    // at the top.
    if (indexChanged)
        emit scrollToTopRequested();
}

bool OverlayContentViewModel::showsCounter() const
{
    // The index counts from 0, so a negative one means there is no question to number; title then
    // falls back to the panel's name.
    return m_content && m_content->total >= 1 && m_content->index >= 0;
}

QString OverlayContentViewModel::counterText() const
{
    if (!showsCounter())
        return QString();
    // Index 2 of total 5 reads "3/5".
    return QString::number(m_content->index + 1) + QLatin1Char('/') + QString::number(m_content->total);
}

QString OverlayContentViewModel::title() const
{
    return showsCounter() ? oneLine(m_content->question) : text(kPanelTitle);
}

QString OverlayContentViewModel::placeholderText() const
{
    return text(kWaiting);
}

QString OverlayContentViewModel::hotKeyHint() const
{
    return text(kHotKeys);
}

void OverlayContentViewModel::startDragging()
{
    if (m_channel)
        m_channel->invokeMethod(QStringLiteral("startDragging"));
}

double OverlayContentViewModel::scrollTarget(double offset, double dy, double viewportHeight, double minOffset,
                                             double maxOffset)
{
    // dy counts in shares of the viewport height, not in pixels, so the same call moves a taller
    // panel further.
    const double target = offset + dy * viewportHeight * kScrollShare;
    // std::clamp requires its lower bound not to exceed the upper. If maxOffset is below
    // minOffset, say -40 against 0, both bounds become 0 and the result is minOffset.
    return std::clamp(target, minOffset, std::max(minOffset, maxOffset));
}

QString OverlayContentViewModel::oneLine(const QString &text)
{
    return unicode_text::oneLine(text);
}
