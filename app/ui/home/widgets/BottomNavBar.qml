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

    readonly property var destinations: [
        { route: "/", extraRoutes: [], icon: "home", selectedIcon: "home_filled", label: qsTr("Home"),
          name: "bottomHome" },
        { route: "/resumes", extraRoutes: ["/jd-analysis", "/knowledge-base"], icon: "folder",
          selectedIcon: "folder_filled", label: qsTr("Materials"), name: "bottomMaterials" },
        { route: "/settings", extraRoutes: [], icon: "person", selectedIcon: "person_filled", label: qsTr("Profile"),
          name: "bottomProfile" }
    ]
    readonly property int selectedIndex: {
        for (let i = 0; i < root.destinations.length; ++i) {
            const d = root.destinations[i]
            if (root.shell !== null && root.shell.matches(d.route, d.extraRoutes, root.location))
                return i
        }
        return 0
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
            model: root.destinations
            // qmllint disable unqualified
            delegate: AbstractButton {
                id: tab
                required property var modelData
                required property int index
                readonly property bool selected: index === root.selectedIndex
                objectName: modelData.name
                width: root.width / root.destinations.length
                height: parent.height
                text: modelData.label
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.PageTab
                Accessible.name: modelData.label
                Accessible.selected: selected
                Accessible.onPressAction: root.router.go(modelData.route)
                onClicked: root.router.go(modelData.route)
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
                            name: tab.selected ? tab.modelData.selectedIcon : tab.modelData.icon
                            color: tab.selected ? AppTheme.accent : AppTheme.secondaryText
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tab.modelData.label
                        font: AppTheme.font(12, tab.selected ? 600 : 400)
                        color: tab.selected ? AppTheme.ink : AppTheme.secondaryText
                        Accessible.ignored: true
                    }
                }
            }
            // qmllint enable unqualified
        }
    }
}
