#pragma once

#include "ui/home/view_models/home_shell_view_model.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The entries of one group of the shell's navigation (the sidebar's sections, its fixed
// foot, the bottom bar) with whether each is the current one at `location`. A screen makes
// one per group beside its bar. Labels follow the interface language.
class HomeNavEntries : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Group group READ group WRITE setGroup NOTIFY groupChanged FINAL)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY locationChanged FINAL)
    // Gives the external pages' addresses.
    Q_PROPERTY(HomeShellViewModel *shell READ shell WRITE setShell NOTIFY shellChanged FINAL)
    Q_PROPERTY(int count READ rowCountValue NOTIFY groupChanged FINAL)
public:
    enum class Group { SidebarFeatures, SidebarLibrary, SidebarFoot, BottomBar };
    Q_ENUM(Group)
    // A tab goes to its route, an action starts the written test, an external entry opens
    // its page in the browser.
    enum class Kind { Tab, Action, External };
    Q_ENUM(Kind)
    enum Role { NameRole = Qt::UserRole + 1, KindRole, RouteRole, IconRole, SelectedIconRole, LabelRole, UrlRole, SelectedRole };

    struct Entry {
        const char *name; // the object name tests and assistive technology find
        Kind kind;
        QString route;
        QStringList extraRoutes;
        const char *icon;
        const char *selectedIcon;
        const char *label; // untranslated
    };

    explicit HomeNavEntries(QObject *parent = nullptr);
    ~HomeNavEntries() override;

    Group group() const { return m_group; }
    void setGroup(Group group);
    QString location() const { return m_location; }
    void setLocation(const QString &location);
    HomeShellViewModel *shell() const { return m_shell; }
    void setShell(HomeShellViewModel *shell);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void groupChanged();
    void locationChanged();
    void shellChanged();

private:
    int rowCountValue() const { return rowCount(); }
    // The row shown as current; -1 for none.
    int selectedRow() const;
    void rowsChanged(const QList<int> &roles);

    Group m_group = Group::SidebarFeatures;
    QString m_location;
    QPointer<HomeShellViewModel> m_shell;
    QList<Entry> m_entries;
    int m_selected = -1;
};
