/*
 * Names the parts of Qt Quick's file dialog by looking them up through property names at run time,
 * so a part that isn't found is simply skipped. One FileDialogNamer per dialog is its child and
 * goes with it; it names everything once, then follows the notify signals of the folder, the
 * filter and the entries. Names are written through the QML attached property `Accessible.name`.
 */
#include "accessible_file_dialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QUrl>

namespace {

// Qt's dialog reads its labels through qsTr() in the context of its file, "FileDialog"; Qt's
// own catalogue has no Chinese for them, the app's has.
[[maybe_unused]] const char *const kQtDialogTexts[] = {
    QT_TRANSLATE_NOOP("FileDialog", "Filter"),
    QT_TRANSLATE_NOOP("FileDialog", "File name"),
};

// Marks an entry whose `file` signal is already connected. `childrenChanged` comes again for every
// entry added or removed, and without the mark each round would add another connection.
const char kNamed[] = "kestrovaFileEntryNamed";

QObject *objectProperty(const QObject *object, const char *name)
{
    // Null for a null object, a missing property or one that holds no QObject, so lookups can be
    // chained without checks between them.
    return object ? qvariant_cast<QObject *>(object->property(name)) : nullptr;
}

void setAccessibleName(QObject *item, const QString &name)
{
    // An attached property is resolved through the imports of a QML context; an item without one
    // keeps the name it has.
    QQmlContext *context = item ? qmlContext(item) : nullptr;
    if (context)
        QQmlProperty(item, QStringLiteral("Accessible.name"), context).write(name);
}

QString folderText(const QUrl &folder)
{
    return folder.isLocalFile() ? folder.toLocalFile() : folder.toDisplayString();
}

// Lives on the dialog; follows its folder, its filter and the entries its list makes.
class FileDialogNamer : public QObject {
    Q_OBJECT
public:
    FileDialogNamer(QObject *dialog, QObject *parts) : QObject(dialog), m_dialog(dialog)
    {
        m_list = qobject_cast<QQuickItem *>(objectProperty(parts, "fileDialogListView"));
        m_bar = objectProperty(parts, "breadcrumbBar");
        m_filter = objectProperty(parts, "nameFiltersComboBox");
        QQmlProperty(dialog, QStringLiteral("currentFolder")).connectNotifySignal(this, SLOT(nameFolder()));
        if (m_filter)
            QQmlProperty(m_filter, QStringLiteral("displayText")).connectNotifySignal(this, SLOT(nameFilter()));
        // The list view parents its entries to its content item, so this is where new ones show
        // up.
        if (auto *entries = m_list ? qobject_cast<QQuickItem *>(objectProperty(m_list, "contentItem")) : nullptr)
            connect(entries, &QQuickItem::childrenChanged, this, &FileDialogNamer::nameEntries);
        // The connections report only later changes, so what the dialog already shows is named
        // here.
        nameFolder();
        nameFilter();
        nameEntries();
    }

public slots:
    void nameFolder()
    {
        if (!m_dialog || !m_bar)
            return;
        const QString folder = folderText(m_dialog->property("currentFolder").toUrl());
        setAccessibleName(m_bar, QCoreApplication::translate("AccessibleFileDialog", "Folder: %1").arg(folder));
        // The bar's parts are looked up on each call, so a button or field replaced since the last
        // folder change is named too.
        setAccessibleName(objectProperty(m_bar, "upButton"),
                          QCoreApplication::translate("AccessibleFileDialog", "Up one folder"));
        setAccessibleName(objectProperty(m_bar, "textField"),
                          QCoreApplication::translate("AccessibleFileDialog", "Folder path"));
    }

    void nameFilter()
    {
        if (m_filter)
            setAccessibleName(m_filter, QCoreApplication::translate("AccessibleFileDialog", "Filter: %1")
                                            .arg(m_filter->property("displayText").toString()));
    }

    void nameEntries()
    {
        auto *entries = m_list ? qobject_cast<QQuickItem *>(objectProperty(m_list, "contentItem")) : nullptr;
        if (!entries)
            return;
        for (QQuickItem *entry : entries->childItems()) {
            // The content item can also hold children that are not entries, such as a highlight.
            if (!entry->inherits("QQuickFileDialogDelegate") || entry->property(kNamed).isValid())
                continue;
            entry->setProperty(kNamed, true);
            // A list may hand an entry another file as the folder or the filter changes.
            QQmlProperty(entry, QStringLiteral("file")).connectNotifySignal(this, SLOT(nameEntry()));
            // A file set before the connection sends no signal, so the entry is named once
            // directly.
            nameEntry(entry);
        }
    }

    // `sender()` is the entry whose `file` changed. It is null when this is called other than
    // through a signal, and the overload below then does nothing.
    void nameEntry() { nameEntry(sender()); }

private:
    static void nameEntry(QObject *entry)
    {
        if (entry)
            setAccessibleName(entry, entry->property("file").toUrl().fileName());
    }

    QPointer<QObject> m_dialog;
    QPointer<QQuickItem> m_list;
    QPointer<QObject> m_bar;
    QPointer<QObject> m_filter;
};

} // namespace

void nameFileDialogParts(QObject *popup)
{
    // The existing namer is the mark that this dialog is done, which makes repeated calls
    // harmless.
    if (!popup || !popup->inherits("QQuickFileDialogImpl") || popup->findChild<FileDialogNamer *>())
        return;
    // The dialog's parts are its FileDialogImpl attached object's properties.
    for (QObject *child : popup->children()) {
        if (child->inherits("QQuickFileDialogImplAttached")) {
            new FileDialogNamer(popup, child);
            return;
        }
    }
}

#include "accessible_file_dialog.moc"
