pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Kestrova

// The sidebar of wide windows: the app's name, the feature and library sections, settings
// and help, and the signed-in user at the foot. Tabs are selected by the current path.
Rectangle {
    id: root
    required property HomeShellViewModel shell
    required property AppRouter router
    required property string location
    // A shade below the page, so the white of the selected entry stands out.
    color: Qt.darker(AppTheme.pageBackground, 1.035)

    // A tab opens its route at its first page, the selected one too: the way back from the
    // pages opened under it.
    function activate(kind: int, route: string, url: string) {
        if (kind === HomeNavEntries.Tab) {
            root.router.goToTabRoot(route)
        } else if (kind === HomeNavEntries.Action) {
            root.shell.startWrittenTest(root.router)
        } else if (root.shell !== null) {
            root.shell.openExternal(url)
        }
    }

    HomeNavEntries {
        id: featureEntries
        group: HomeNavEntries.SidebarFeatures
        shell: root.shell
        location: root.location
    }
    HomeNavEntries {
        id: libraryEntries
        group: HomeNavEntries.SidebarLibrary
        shell: root.shell
        location: root.location
    }
    HomeNavEntries {
        id: footEntries
        group: HomeNavEntries.SidebarFoot
        shell: root.shell
        location: root.location
    }

    component SectionHeading: Text {
        leftPadding: 13
        topPadding: 10
        bottomPadding: 4
        font: AppTheme.font(12, 500)
        color: AppTheme.mutedText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    component Entry: SidebarEntry {
        id: entry
        required property string name
        required property int kind
        required property string route
        required iconName
        required selectedIconName
        required label
        required property string url
        required selected
        objectName: entry.name
        external: entry.kind === HomeNavEntries.External
        onClicked: root.activate(entry.kind, entry.route, entry.url)
    }

    Row {
        id: header
        x: 12
        y: 52
        spacing: 10
        AppLogo {
            size: 30
            radius: 8
            backgroundColor: root.color
        }
        Text {
            objectName: "sidebarProductName"
            anchors.verticalCenter: parent.verticalCenter
            // The product's name differs between the two languages.
            text: qsTr("Quendrel")
            font: AppTheme.font(18, 700)
            color: AppTheme.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Flickable {
        id: scroller
        x: 12
        width: parent.width - 24
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.bottom: foot.top
        anchors.bottomMargin: 8
        contentHeight: sectionsColumn.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: sectionsColumn
            width: scroller.width
            spacing: 2
            SectionHeading { text: qsTr("Features") }
            Repeater {
                model: featureEntries
                delegate: Entry { width: sectionsColumn.width }
            }
            Item { width: 1; height: 0 }
            SectionHeading { text: qsTr("Library") }
            Repeater {
                model: libraryEntries
                delegate: Entry { width: sectionsColumn.width }
            }
        }
    }

    Column {
        id: foot
        x: 12
        width: parent.width - 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        spacing: 2
        Repeater {
            model: footEntries
            delegate: Entry { width: foot.width }
        }
        Item { width: 1; height: 6 }
        Rectangle {
            width: parent.width
            height: 1
            color: AppTheme.border
        }
        Item { width: 1; height: 8 }
        SidebarUserFooter {
            objectName: "sidebarUserFooter"
            width: parent.width
            viewModel: root.shell ? root.shell.footer : null
        }
    }
}
