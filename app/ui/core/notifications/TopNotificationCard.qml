import QtQuick
import Kestrova

// One top card. It attaches itself to its bookkeeping once built, slides in, and reports
// when it has gone (time-out, swipe, tap or dismissal). Tab reaches it while it shows:
// Space, Return or Enter tap it, Escape dismisses it.
Item {
    id: root
    required property TopCard card
    property real safeTop: 0

    width: Math.min(440, parent ? parent.width - 24 : 440)
    height: frame.height
    x: parent ? (parent.width - width) / 2 : 0
    y: shown ? safeTop + 4 : -height - 8
    opacity: shown ? 1 : 0
    property bool shown: false

    Behavior on y { NumberAnimation { duration: root.shown ? 200 : 120; easing.type: root.shown ? Easing.Bezier : Easing.InCubic; easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1] } }
    Behavior on opacity { NumberAnimation { duration: root.shown ? 200 : 120 } }

    Component.onCompleted: {
        shown = true
        card.attach(root)
    }
    Connections {
        target: root.card
        function onDismissRequested() {
            root.shown = false
            goneTimer.start()
        }
    }
    Timer {
        id: goneTimer
        interval: 130
        // The item goes before its card does (deferred deletions run in the order they were
        // asked for), so no binding here reads a card that is already gone.
        onTriggered: {
            root.destroy()
            root.card.markDone()
        }
    }

    Rectangle {
        id: frame
        objectName: "topCard"
        width: parent.width
        height: content.implicitHeight + 24
        radius: 14
        color: "white"
        border.width: frame.activeFocus ? 2 : 1
        border.color: frame.activeFocus ? AppTheme.accent : AppTheme.border
        activeFocusOnTab: root.shown
        Accessible.role: Accessible.Button
        Accessible.name: root.card.title
        Accessible.description: root.card.message
        Accessible.onPressAction: root.card.tap()
        Keys.onSpacePressed: root.card.tap()
        Keys.onReturnPressed: root.card.tap()
        Keys.onEnterPressed: root.card.tap()
        Keys.onEscapePressed: root.card.dismiss()

        Rectangle {
            // Soft shadow under the card.
            z: -1
            anchors.fill: parent
            anchors.topMargin: 10
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            anchors.bottomMargin: -6
            radius: 16
            color: "#1F17120E"
            opacity: 0.35
        }

        MouseArea {
            anchors.fill: parent
            drag.target: root.shown ? frame : null
            drag.axis: Drag.YAxis
            drag.maximumY: 0
            onReleased: {
                if (frame.y < -24)
                    root.card.dismiss()
                frame.y = 0
            }
            onClicked: root.card.tap()
        }

        Row {
            id: content
            x: 14
            y: 12
            width: parent.width - 26
            spacing: 12
            Rectangle {
                width: 28
                height: 28
                radius: 14
                color: root.card.circleColor
                AppIcon { anchors.centerIn: parent; width: 16; height: 16; name: root.card.icon; color: root.card.iconColor }
            }
            Column {
                width: content.width - 40 - (action.visible ? action.width + 12 : 0)
                spacing: 2
                Text {
                    objectName: "topCardTitle"
                    width: parent.width
                    text: root.card.title
                    textFormat: Text.PlainText
                    font: AppTheme.font(14, 600)
                    lineHeight: 1.45
                    color: AppTheme.ink
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
                Text {
                    objectName: "topCardMessage"
                    width: parent.width
                    visible: root.card.message !== ""
                    text: root.card.message
                    textFormat: Text.PlainText
                    font: AppTheme.font(13)
                    lineHeight: 1.5
                    color: AppTheme.secondaryText
                    wrapMode: Text.Wrap
                    maximumLineCount: root.card.hasAction ? 4 : 1000
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
            }
            Row {
                id: action
                objectName: "topCardAction"
                visible: root.card.hasAction
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: root.card.actionLabel
                    textFormat: Text.PlainText
                    font: AppTheme.font(13, 600)
                    color: AppTheme.accent
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
                AppIcon { name: "chevron_right"; color: AppTheme.accent; width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }
}
