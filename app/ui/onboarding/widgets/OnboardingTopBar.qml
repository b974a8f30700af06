pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Kestrova

// The step progress (three pills), back on the ready step and skip on every step but the
// last; both hidden while the screen is busy.
Item {
    id: root
    property int progressCount: 1
    property bool showBack: false
    property bool showSkip: true
    property bool skipping: false
    signal backRequested()
    signal skipRequested()

    implicitHeight: 56

    Row {
        objectName: "onboardingProgress"
        anchors.centerIn: parent
        spacing: 6
        Accessible.role: Accessible.ProgressBar
        Accessible.name: qsTr("Step %1 of 3").arg(root.progressCount)
        Repeater {
            model: 3
            Rectangle {
                required property int index
                width: 28
                height: 4
                radius: 2
                color: index < root.progressCount ? OnboardingStyle.ink : OnboardingStyle.line
                Behavior on color { ColorAnimation { duration: 200 } }
            }
        }
    }

    ToolButton {
        id: back
        objectName: "onboardingBack"
        visible: root.showBack
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        Accessible.name: qsTr("Previous step")
        onClicked: root.backRequested()
        contentItem: AppIcon {
            implicitWidth: 22
            implicitHeight: 22
            name: "chevron_left"
            color: OnboardingStyle.ink
        }
        AppToolTip {
            text: qsTr("Previous step")
            visible: back.hovered
        }
    }

    TextMetrics {
        id: skipMetrics
        font: AppTheme.font(15)
        text: skip.text
    }

    AbstractButton {
        id: skip
        objectName: "onboardingSkip"
        visible: root.showSkip
        enabled: !root.skipping
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: skipMetrics.advanceWidth + 24
        implicitHeight: 36
        text: qsTr("Skip")
        Accessible.name: text
        onClicked: root.skipRequested()
        opacity: enabled ? 1 : 0.45
        contentItem: Text {
            text: skip.text
            textFormat: Text.PlainText
            font: AppTheme.font(15)
            color: OnboardingStyle.muted
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 8
            color: skip.hovered ? Qt.rgba(0, 0, 0, 0.04) : "transparent"
            border.width: skip.visualFocus ? 2 : 0
            border.color: OnboardingStyle.accent
        }
    }
}
