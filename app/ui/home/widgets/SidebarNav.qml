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

    function isSelected(entry: var): bool {
        return entry.kind === "tab" && root.shell !== null && root.shell.matches(entry.route, entry.extraRoutes, root.location)
    }
    function activate(entry: var) {
        if (entry.kind === "tab") {
            if (!root.isSelected(entry))
                root.router.go(entry.route)
        } else if (entry.kind === "action") {
            root.shell.startWrittenTest(root.router)
        } else if (root.shell !== null) {
            root.shell.openExternal(entry.url)
        }
    }

    readonly property var sections: [
        {
            label: qsTr("Features"),
            entries: [
                { kind: "tab", route: "/", extraRoutes: [], icon: "dashboard", selectedIcon: "dashboard_filled",
                  label: qsTr("Home"), name: "sidebarHome" },
                { kind: "tab", route: "/resumes", extraRoutes: ["/jd-analysis", "/knowledge-base"], icon: "folder",
                  selectedIcon: "folder_filled", label: qsTr("Materials"), name: "sidebarMaterials" },
                { kind: "tab", route: "/mock-interview", extraRoutes: [], icon: "mic", selectedIcon: "mic_filled",
                  label: qsTr("Mock Interview"), name: "sidebarMockInterview" },
                { kind: "action", route: "", extraRoutes: [], icon: "assignment", selectedIcon: "",
                  label: qsTr("Assessment Copilot"), name: "sidebarWrittenTest" }
            ]
        },
        {
            label: qsTr("Library"),
            entries: [
                { kind: "external", route: "", extraRoutes: [], icon: "book", selectedIcon: "",
                  url: root.shell ? root.shell.questionBankUrl : "", label: qsTr("Interview Question Bank"),
                  name: "sidebarQuestionBank" }
            ]
        }
    ]
    readonly property var fixedEntries: [
        { kind: "tab", route: "/settings", extraRoutes: [], icon: "settings", selectedIcon: "settings_filled",
          label: qsTr("Settings"), name: "sidebarSettings" },
        { kind: "external", route: "", extraRoutes: [], icon: "help", selectedIcon: "",
          url: root.shell ? root.shell.helpUrl : "", label: qsTr("Help"), name: "sidebarHelp" }
    ]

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
            spacing: 4
            Repeater {
                model: root.sections
                // qmllint disable unqualified
                delegate: Column {
                    id: section
                    required property var modelData
                    width: sectionsColumn.width
                    spacing: 2
                    topPadding: 10
                    Text {
                        leftPadding: 13
                        bottomPadding: 4
                        text: section.modelData.label
                        font: AppTheme.font(12, 500)
                        color: AppTheme.mutedText
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Repeater {
                        model: section.modelData.entries
                        delegate: SidebarEntry {
                            required property var modelData
                            objectName: modelData.name
                            width: section.width
                            label: modelData.label
                            iconName: modelData.icon
                            selectedIconName: modelData.selectedIcon
                            external: modelData.kind === "external"
                            selected: root.isSelected(modelData)
                            onClicked: root.activate(modelData)
                        }
                    }
                }
                // qmllint enable unqualified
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
            model: root.fixedEntries
            // qmllint disable unqualified
            delegate: SidebarEntry {
                required property var modelData
                objectName: modelData.name
                width: foot.width
                label: modelData.label
                iconName: modelData.icon
                selectedIconName: modelData.selectedIcon
                external: modelData.kind === "external"
                selected: root.isSelected(modelData)
                onClicked: root.activate(modelData)
            }
            // qmllint enable unqualified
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
