/*
 * Walks an item tree and gives each Text that has no name a static text role and a
 * TextNameFollower, which copies the text into the name now and on every change. The follower is a
 * child of its Text and also marks it as done, so a repeated walk picks up only new ones.
 */
#include "accessible_texts.h"

#include <QAccessible>
#include <QQmlContext>
#include <QQuickItem>
#include <QQmlProperty>
#include <QTextDocumentFragment>

namespace {

// Keeps a Text's accessible name equal to its text, as plain text.
class TextNameFollower : public QObject {
    Q_OBJECT
public:
    TextNameFollower(QQuickItem *text, const QQmlProperty &name) : QObject(text), m_text(text), m_name(name)
    {
        QQmlProperty(text, QStringLiteral("text")).connectNotifySignal(this, SLOT(update()));
        update();
    }

public slots:
    void update()
    {
        const QString text = m_text->property("text").toString();
        // "<b>Done</b>" is named "Done". Plain text skips the HTML parser, which would collapse
        // its line breaks.
        m_name.write(Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text);
    }

private:
    // A plain pointer is enough: the Text is the parent and destroys this object with itself.
    QQuickItem *m_text;
    QQmlProperty m_name;
};

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText");
}

void exposeText(QQuickItem *text, QQmlContext *context)
{
    // The name test below can't replace this one: a followed Text that is empty still has an empty
    // name and would get a second follower.
    if (text->findChild<TextNameFollower *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    QQmlProperty ignored(text, QStringLiteral("Accessible.ignored"), context);
    QQmlProperty name(text, QStringLiteral("Accessible.name"), context);
    if (!name.isValid() || ignored.read().toBool() || !name.read().toString().isEmpty())
        return;
    QQmlProperty(text, QStringLiteral("Accessible.role"), context).write(int(QAccessible::StaticText));
    new TextNameFollower(text, name);
}

void walk(QQuickItem *item, QQmlContext *context)
{
    if (isText(item))
        exposeText(item, context);
    for (QQuickItem *child : item->childItems())
        walk(child, context);
}

} // namespace

void exposeAccessibleTexts(QQuickItem *root, QQmlContext *context)
{
    if (root && context)
        walk(root, context);
}

#include "accessible_texts.moc"
