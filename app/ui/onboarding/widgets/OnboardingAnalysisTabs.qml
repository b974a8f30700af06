pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kestrova

// The two tabs, resume and JD: a box of two equal segments, each with its analysis' state
// before the label; the current one filled with ink. Pinned over scrolled content it takes
// the paper background and a hairline under it.
Rectangle {
    id: root
    required property OnboardingAnalysisModel model
    property bool pinned: false
    // Room on both sides of the box (the pinned background spans it).
    property real inset: 0

    implicitHeight: Math.round(46 * AppTheme.fontScale) + 8
    color: root.pinned ? OnboardingStyle.paper : "transparent"

    Rectangle {
        visible: root.pinned
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: OnboardingStyle.hairline
    }

    Rectangle {
        id: box
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.inset
        anchors.rightMargin: root.inset
        anchors.top: parent.top
        height: parent.height - 8
        radius: 12
        color: "white"
        border.width: 1
        border.color: OnboardingStyle.line

        Row {
            anchors.fill: parent
            anchors.margins: 4
            Accessible.role: Accessible.PageTabList
            Accessible.name: qsTr("Analyses")
            Segment {
                objectName: "onboarding-analysis-tab-resume"
                tab: OnboardingAnalysisModel.ResumeTab
                label: qsTr("Resume")
                status: root.model.resumeStatus
            }
            Segment {
                objectName: "onboarding-analysis-tab-jd"
                tab: OnboardingAnalysisModel.JdTab
                label: qsTr("Job")
                status: root.model.jdStatus
            }
        }
    }

    // A TabButton, so assistive technology reads a tab (Qt's buttons report their own role),
    // selected while its analysis is the one shown; a tap never flips it.
    component Segment: TabButton {
        id: segment
        property int tab
        property string label
        property int status
        readonly property bool current: root.model.currentTab === segment.tab

        width: (box.width - 8) / 2
        height: box.height - 8
        padding: 0
        focusPolicy: Qt.StrongFocus
        checkable: false
        checked: segment.current
        text: segment.label
        Accessible.selected: segment.current
        Accessible.onPressAction: root.model.chooseTab(segment.tab)
        Accessible.name: segment.label + (segment.status === OnboardingAnalysisModel.Running
                                           ? qsTr(", analyzing")
                                           : segment.status === OnboardingAnalysisModel.Failed ? qsTr(", failed") : "")
        onClicked: root.model.chooseTab(segment.tab)
        Keys.onReturnPressed: root.model.chooseTab(segment.tab)
        Keys.onEnterPressed: root.model.chooseTab(segment.tab)

        background: Rectangle {
            radius: 9
            color: segment.current ? OnboardingStyle.ink : (segment.hovered ? OnboardingStyle.paper : "transparent")
            Rectangle {
                visible: segment.visualFocus
                anchors.fill: parent
                anchors.margins: -2
                radius: 11
                color: "transparent"
                border.width: 2
                border.color: OnboardingStyle.accent
            }
        }
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 6
                AppBusyIndicator {
                    objectName: "onboarding-analysis-tab-spinner"
                    visible: segment.status === OnboardingAnalysisModel.Running
                    running: visible
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    padding: 0
                    Material.accent: OnboardingStyle.accent
                }
                AppIcon {
                    objectName: "onboarding-analysis-tab-error"
                    visible: segment.status === OnboardingAnalysisModel.Failed
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    name: "error"
                    color: segment.current ? "#F4A3A3" : OnboardingStyle.error
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: segment.label
                    textFormat: Text.PlainText
                    font: AppTheme.font(15, segment.current ? 700 : 500)
                    color: segment.current ? "white" : OnboardingStyle.body
                    Accessible.ignored: true
                }
            }
        }
    }
}
