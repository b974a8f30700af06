pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The bottom bar of narrow windows: home, materials and profile. The first matching entry
// is selected, the home when none matches; a tap always goes to the entry's route.
Rectangle {
    id: root
    required property HomeShellViewModel shell
    required property AppRouter router
    required property string location

    HomeNavEntries {
        id: destinations
        group: HomeNavEntries.BottomBar
        shell: root.shell
        location: root.location
    }

    implicitHeight: 64
    color: "white"
    Accessible.role: Accessible.PageTabList
    Accessible.name: qsTr("Navigation")

    Rectangle {
        width: parent.width
        height: 1
        color: AppTheme.border
    }

    Row {
        anchors.fill: parent
        anchors.topMargin: 1
        Repeater {
            model: destinations
            // A TabButton, so assistive technology reads a page tab (Qt's buttons report their own
            // role whatever Accessible.role says), selected and checked while its page shows.
            delegate: TabButton {
                id: tab
                required property string name
                required property string route
                required property string iconName
                required property string selectedIconName
                required property string label
                required property bool selected
                objectName: tab.name
                width: root.width / destinations.count
                height: parent.height
                text: tab.label
                focusPolicy: Qt.StrongFocus
                // The router decides the page; not checkable, so a tap never flips it.
                checkable: false
                checked: tab.selected
                padding: 0
                Accessible.name: tab.label
                Accessible.selected: tab.selected
                Accessible.onPressAction: root.router.goToTabRoot(tab.route)
                onClicked: root.router.goToTabRoot(tab.route)
                background: Rectangle {
                    color: "transparent"
                    border.width: tab.visualFocus ? 2 : 0
                    border.color: AppTheme.accent
                }
                contentItem: Column {
                    spacing: 3
                    topPadding: 10
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 56
                        height: 28
                        radius: 14
                        color: tab.selected ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.12)
                                            : "transparent"
                        AppIcon {
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            name: tab.selected ? tab.selectedIconName : tab.iconName
                            color: tab.selected ? AppTheme.accent : AppTheme.secondaryText
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tab.label
                        textFormat: Text.PlainText
                        font: AppTheme.font(12, tab.selected ? 600 : 400)
                        color: tab.selected ? AppTheme.ink : AppTheme.secondaryText
                        Accessible.ignored: true
                    }
                }
            }
        }
    }
}
