pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Kestrova

// Two tabs over both contents, the resume and its analysis; the hidden one stays built,
// so neither loses its scroll position or working copy.
ColumnLayout {
    id: root
    property int selectedTab: ResumeDetailViewModel.Content
    property string analysisStatusLabel: ""
    property alias contentView: contentHolder.data
    property alias analysisView: analysisHolder.data
    signal tabChanged(int tab)

    spacing: 0

    RowLayout {
        objectName: "workspaceTabs"
        Layout.fillWidth: true
        spacing: 0
        Accessible.role: Accessible.PageTabList
        WorkspaceTab {
            objectName: "resume-workspace-content-tab"
            selected: root.selectedTab === ResumeDetailViewModel.Content
            text: qsTr("Resume")
            onClicked: root.tabChanged(ResumeDetailViewModel.Content)
        }
        WorkspaceTab {
            objectName: "resume-workspace-analysis-tab"
            selected: root.selectedTab === ResumeDetailViewModel.Analysis
            onClicked: root.tabChanged(ResumeDetailViewModel.Analysis)
            text: root.analysisStatusLabel !== "" ? qsTr("Interviewer view") + " \u00b7 " + root.analysisStatusLabel
                                                  : qsTr("Interviewer view")
        }
    }
    Rectangle { Layout.fillWidth: true; height: 1; color: AppTheme.border }
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Item {
            id: contentHolder
            objectName: "workspaceContent"
            anchors.fill: parent
            visible: root.selectedTab === ResumeDetailViewModel.Content
        }
        Item {
            id: analysisHolder
            objectName: "workspaceAnalysis"
            anchors.fill: parent
            visible: root.selectedTab !== ResumeDetailViewModel.Content
        }
    }

    // One tab; the tabs' selection is the workspace's. A TabButton, so assistive technology
    // reads a tab (Qt's buttons report their own role), selected while it is the one shown.
    component WorkspaceTab: TabButton {
        id: tabButton
        property bool selected: false
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: 52
        focusPolicy: Qt.StrongFocus
        checkable: false
        checked: selected
        padding: 0
        Accessible.name: text
        Accessible.selected: selected
        Accessible.onPressAction: tabButton.clicked()
        contentItem: Text {
            text: tabButton.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: AppTheme.font(15, tabButton.selected ? 700 : 500)
            color: tabButton.selected ? AppTheme.ink : AppTheme.mutedText
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        background: Item {
            Rectangle {
                visible: tabButton.selected
                anchors.bottom: parent.bottom
                width: parent.width
                height: 2
                color: AppTheme.accent
            }
            Rectangle {
                visible: tabButton.visualFocus
                anchors.fill: parent
                color: "transparent"
                border.width: 2
                border.color: AppTheme.accent
            }
        }
    }
}
