pragma ComponentBehavior: Bound
import QtQuick
import Kestrova

// One sound source of a running relay: its live meter of the last 24 samples (one each
// 100 ms) and whether sound has been heard since the relay started.
Row {
    id: root
    required property PcRelayViewModel viewModel
    property bool microphone: false
    property string label
    property string iconName
    readonly property bool heard: root.microphone ? root.viewModel.microphoneHeard : root.viewModel.systemAudioHeard
    spacing: 10
    height: 24

    // Oldest first; a sample is a level (0 to 1) or -1 when nothing was heard.
    ListModel {
        id: samples
        Component.onCompleted: {
            for (var i = 0; i < 24; ++i)
                samples.append({ level: -1 })
        }
    }
    Timer {
        interval: 100
        running: root.visible
        repeat: true
        onTriggered: {
            samples.remove(0)
            samples.append({ level: root.viewModel.liveLevelHeard(root.microphone) ? root.viewModel.liveLevel(root.microphone) : -1 })
        }
    }

    AppIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: root.iconName; color: AppTheme.secondaryText }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: 72
        elide: Text.ElideRight
        text: root.label
        textFormat: Text.PlainText
        font: AppTheme.font(13, 500)
        color: AppTheme.ink
    }
    Item {
        id: meter
        objectName: root.microphone ? "homeRelayMeterMicrophone" : "homeRelayMeterSystem"
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - 16 - 72 - statusText.width - 3 * root.spacing
        height: 18
        Accessible.role: Accessible.Indicator
        Accessible.name: qsTr("%1 volume").arg(root.label)
        Row {
            anchors.bottom: parent.bottom
            spacing: 2
            Repeater {
                model: samples
                delegate: Rectangle {
                    required property real level
                    width: (meter.width - 23 * 2) / 24
                    height: level < 0 ? 6 : 6 + 12 * Math.max(0.25, Math.min(1, level))
                    anchors.bottom: parent.bottom
                    radius: 1
                    color: level < 0 ? AppTheme.border : AppTheme.badgeColors(AppTheme.BadgeSuccess).dot
                }
            }
        }
    }
    Text {
        id: statusText
        anchors.verticalCenter: parent.verticalCenter
        text: root.heard ? qsTr("Heard") : qsTr("Waiting for sound")
        font: AppTheme.font(12, 500)
        color: root.heard ? AppTheme.badgeColors(AppTheme.BadgeSuccess).content : AppTheme.mutedText
    }
}
