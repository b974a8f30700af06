/*
 * Serves a fixed table of navigation entries as a list model and keeps track of which row is
 * current. Setting the group swaps the table, while setting the location only moves the selection,
 * which selectedRow() works out through homeRouteMatches(). The row found is cached in m_selected,
 * so data() compares numbers instead of matching routes on each read. Labels and external
 * addresses are looked up at read time, so a language or shell change needs only a dataChanged for
 * that role.
 */
#include "ui/home/view_models/home_nav_entries.h"

#include "routing/route_table.h"
#include "ui/home/view_models/home_shell_view_model.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

using Kind = HomeNavEntries::Kind;
using Entry = HomeNavEntries::Entry;

// Text fields hold pointers to string literals, so copying an Entry never leaves them dangling.
// Row order here is display order, and also decides which tab wins when two match.
QList<Entry> entriesOf(HomeNavEntries::Group group)
{
    // These routes have no tab of their own in the table; they light up the Materials tab, so the
    // path "/knowledge-base" selects the "/resumes" entry.
    const QStringList materials{QStringLiteral("/jd-analysis"), QStringLiteral("/knowledge-base")};
    switch (group) {
    case HomeNavEntries::Group::SidebarFeatures:
        return {{"sidebarHome", Kind::Tab, QStringLiteral("/"), {}, "dashboard", "dashboard_filled",
                 QT_TRANSLATE_NOOP("HomeNavEntries", "Home")},
                {"sidebarMaterials", Kind::Tab, QStringLiteral("/resumes"), materials, "folder", "folder_filled",
                 QT_TRANSLATE_NOOP("HomeNavEntries", "Materials")},
                {"sidebarMockInterview", Kind::Tab, QStringLiteral("/mock-interview"), {}, "mic", "mic_filled",
                 QT_TRANSLATE_NOOP("HomeNavEntries", "Mock Interview")},
                {"sidebarWrittenTest", Kind::Action, QString(), {}, "assignment", "",
                 QT_TRANSLATE_NOOP("HomeNavEntries", "Assessment Copilot")}};
    case HomeNavEntries::Group::SidebarLibrary:
        return {{"sidebarQuestionBank", Kind::External, QString(), {}, "book", "",
                 QT_TRANSLATE_NOOP("HomeNavEntries", "Interview Question Bank")}};
    case HomeNavEntries::Group::SidebarFoot:
        return {{"sidebarSettings", Kind::Tab, QStringLiteral("/settings"), {}, "settings", "settings_filled",
                 QT_TRANSLATE_NOOP("HomeNavEntries", "Settings")},
                {"sidebarHelp", Kind::External, QString(), {}, "help", "", QT_TRANSLATE_NOOP("HomeNavEntries", "Help")}};
    case HomeNavEntries::Group::BottomBar:
        return {{"bottomHome", Kind::Tab, QStringLiteral("/"), {}, "home", "home_filled",
                 QT_TRANSLATE_NOOP("HomeNavEntries", "Home")},
                {"bottomMaterials", Kind::Tab, QStringLiteral("/resumes"), materials, "folder", "folder_filled",
                 QT_TRANSLATE_NOOP("HomeNavEntries", "Materials")},
                {"bottomProfile", Kind::Tab, QStringLiteral("/settings"), {}, "person", "person_filled",
                 QT_TRANSLATE_NOOP("HomeNavEntries", "Profile")}};
    }
    return {};
}

} // namespace

// m_group has its default and is declared before m_entries, so it is already set when the table is
// built from it.
HomeNavEntries::HomeNavEntries(QObject *parent) : QAbstractListModel(parent), m_entries(entriesOf(m_group))
{
    // The labels are translated when read: a new language redraws them.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    m_selected = selectedRow();
}

HomeNavEntries::~HomeNavEntries() = default;

void HomeNavEntries::setGroup(Group group)
{
    if (group == m_group)
        return;
    // Groups differ in length and content, so the whole model is reset. The selection is
    // recomputed inside the reset, because the old row number means nothing in the new table.
    beginResetModel();
    m_group = group;
    m_entries = entriesOf(group);
    m_selected = selectedRow();
    endResetModel();
    // Also the notification for count, so it is sent once the new rows are in place.
    emit groupChanged();
}

void HomeNavEntries::setLocation(const QString &location)
{
    if (location == m_location)
        return;
    m_location = location;
    // With the sidebar features, going from "/" to "/resumes" moves the selection from 0 to 1, and
    // both rows are signalled: one to lose the highlight, one to gain it.
    const int before = m_selected;
    m_selected = selectedRow();
    if (before != m_selected) {
        // Either side can be -1 when the sidebar has no matching tab; that side has no row to
        // redraw.
        for (int row : {before, m_selected})
            if (row >= 0)
                emit dataChanged(index(row), index(row), {SelectedRole});
    }
    emit locationChanged();
}

void HomeNavEntries::setShell(HomeShellViewModel *shell)
{
    if (shell == m_shell)
        return;
    m_shell = shell;
    rowsChanged({UrlRole});
    emit shellChanged();
}

int HomeNavEntries::selectedRow() const
{
    // The first matching tab wins; actions and external entries are never current.
    for (int row = 0; row < m_entries.size(); ++row) {
        const Entry &entry = m_entries.at(row);
        if (entry.kind == Kind::Tab && homeRouteMatches(entry.route, entry.extraRoutes, RouteTable::pathOf(m_location)))
            return row;
    }
    // The bottom bar always shows one entry: the home when no other matches.
    return m_group == Group::BottomBar ? 0 : -1;
}

int HomeNavEntries::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant HomeNavEntries::data(const QModelIndex &index, int role) const
{
    // Rejects invalid, out-of-range and foreign indexes, so the row can be used below without
    // another check.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case NameRole:
        return QString::fromLatin1(entry.name);
    case KindRole:
        return int(entry.kind);
    case RouteRole:
        return entry.route;
    case IconRole:
        return QString::fromLatin1(entry.icon);
    case SelectedIconRole:
        return QString::fromLatin1(entry.selectedIcon);
    case LabelRole:
        // The context must stay the same as in the QT_TRANSLATE_NOOP marks of the table, or the
        // lookup finds no translation.
        return QCoreApplication::translate("HomeNavEntries", entry.label);
    case UrlRole:
        // The shell is held by a QPointer, so the address becomes empty again if the shell is
        // destroyed.
        if (entry.kind != Kind::External || !m_shell)
            return QString();
        // Every external entry other than the help one gets the question bank's address; a new
        // external entry needs its own case here.
        return qstrcmp(entry.name, "sidebarHelp") == 0 ? m_shell->helpUrl() : m_shell->questionBankUrl();
    case SelectedRole:
        return index.row() == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> HomeNavEntries::roleNames() const
{
    return {{NameRole, "name"},   {KindRole, "kind"},   {RouteRole, "route"}, {IconRole, "iconName"},
            {SelectedIconRole, "selectedIconName"}, {LabelRole, "label"}, {UrlRole, "url"},     {SelectedRole, "selected"}};
}

bool HomeNavEntries::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object also sees events bound for other objects, so only the
    // application's own language change counts. The event is passed on, not consumed.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        rowsChanged({LabelRole});
    return QAbstractListModel::eventFilter(watched, event);
}

void HomeNavEntries::rowsChanged(const QList<int> &roles)
{
    // An empty table has no first or last row to name in the signal.
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1), roles);
}
